#include "memberimport/core/qif_budget.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "dblib/member/research_check.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dialogs/progress_message.h"
#include "memberimport/core/mi_host.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_text.h"

namespace memberimport {

namespace {

// fgets buffer sizes of the parse and of the rewrite.
constexpr std::size_t kParseLine = 80;
constexpr std::size_t kRewriteLine = 256;
constexpr std::size_t kName = budgetrec::kNameMax;  // 29

// The number formed by the first `n` non-comma characters after the
// line's first character.
double AmountOf(const std::string& line, std::size_t n) {
  std::string digits;
  for (std::size_t i = 1; i < line.size() && digits.size() < n; ++i)
    if (line[i] != ',') digits.push_back(line[i]);
  return LeadingNumber(digits);
}

// The category an L or S line names: the text after its first character,
// without its line end and without the class that follows a '/'
// ("LUtilities/Family" books to "Utilities").
std::string booked_category(const std::string& line) {
  std::string s = WithoutLineEnd(line).substr(1);
  const std::size_t slash = s.find('/');
  if (slash != std::string::npos) s.resize(slash);
  return s;
}

// An amount a transaction books to a category (as booked_category gives it)
// and the absolute value.
struct QifBooking {
  std::string category;
  float amount = 0.0f;
};

// The bookings of the transactions of every account section, in the order
// of the file. A transaction with splits books each split's $ amount to the
// split's S category; one without splits books its T amount to its L
// category.
std::vector<QifBooking> read_qif_bookings(TextLines& file) {
  std::vector<QifBooking> out;
  std::vector<std::string> transaction;
  // Kept as the import has always summed: a transaction without a T line books
  // the amount of the T line before it.
  float amount = 0.0f;
  auto book = [&] {
    bool has_splits = false;
    for (const std::string& l : transaction) has_splits = has_splits || l[0] == 'S';
    std::string split;
    bool split_open = false;
    for (const std::string& l : transaction) {
      switch (l[0]) {
        case 'T': amount = static_cast<float>(std::fabs(AmountOf(l, 29))); break;
        case 'L':
          if (!has_splits) out.push_back({booked_category(l), amount});
          break;
        case 'S':
          split = booked_category(l);
          split_open = true;
          break;
        case '$':
          // A $ line outside a split (an investment transfer) books nothing.
          if (split_open) out.push_back({split, static_cast<float>(std::fabs(AmountOf(l, 29)))});
          split_open = false;
          break;
        default: break;
      }
    }
    transaction.clear();
  };
  bool in_transactions = false;
  std::string line;
  while (GetLine(file, &line, kParseLine)) {
    if (is_qif_section_line(line)) {
      book();
      in_transactions = qif_section_of(line) == QifSection::Transactions;
      continue;
    }
    if (!in_transactions) continue;
    transaction.push_back(line);
    if (line[0] == '^') book();
  }
  book();
  return out;
}

// Moves the file to the line after the category list's "!Type:Cat" line:
// false when the file has no category list before its first transaction
// section. The lists an export may write before it (classes, accounts,
// securities, prices, investment items, memorized transactions) are
// passed over.
bool find_qif_category_list(TextLines& file) {
  std::string line;
  while (GetLine(file, &line, kParseLine)) {
    if (!is_qif_section_line(line)) continue;
    const QifSection kind = qif_section_of(line);
    if (kind == QifSection::CategoryList) return true;
    // Kept as the import has always read an export: a transaction section
    // before any category list means the file has none.
    if (kind == QifSection::Transactions) return false;
  }
  return false;
}

// Which sections a file has, read without moving its position.
struct QifSectionsFound {
  bool category_list = false;
  bool transactions = false;
};
QifSectionsFound find_qif_sections(TextLines& file, std::size_t line_size) {
  const std::size_t at = TellLine(file);
  SeekLine(file, 0);
  QifSectionsFound found;
  std::string line;
  while (GetLine(file, &line, line_size)) {
    if (!is_qif_section_line(line)) continue;
    const QifSection kind = qif_section_of(line);
    found.category_list = found.category_list || kind == QifSection::CategoryList;
    found.transactions = found.transactions || kind == QifSection::Transactions;
  }
  SeekLine(file, at);
  return found;
}

// Running values of one parse.
struct QifParse {
  BudgetTotalsValues totals{};
  std::string major;  // "" while no major is pending
  std::string minor = kBlankName;
  std::string prev_major_line = kBlankName;
  std::string category = kBlankName;  // as stored: may keep its line end
  float major_sum = 0.0f;
  float category_sum = 0.0f;
  std::int16_t major_type = 0;
  bool income = false;
  std::vector<QifBooking> bookings;
};

std::int16_t StorePendingMajor(QifParse& q) {
  ImportLogf("Saving Major: RecType %d MAJOR %s, Amt %f\n", q.major_type, q.major.c_str(),
             static_cast<double>(q.major_sum));
  return StoreBudgetCategory(q.major_sum, q.major_type, q.major, kBlankName, false);
}

// Adds the amounts the transactions book to the current category.
void SumTransactions(QifParse& q) {
  // Kept as the stored budgets expect: a category matches when its text
  // equals the stored name without its last character (the line end of a
  // short name; the 29th character of a long one).
  const std::string wanted = q.category.empty() ? std::string() : q.category.substr(0, q.category.size() - 1);
  for (const QifBooking& b : q.bookings) {
    if (b.category != wanted) continue;
    q.category_sum += b.amount;
    q.major_sum += b.amount;
    int k =
        q.income ? (q.major_type == kBudgetOtherIncome ? 2 : 0) : (q.major_type == kBudgetTaxExpense ? 4 : 3);
    q.totals[static_cast<std::size_t>(k)] += b.amount;
  }
}

// The line without the blanks around it, in lower case.
std::string folded_line(std::string_view line) {
  std::size_t b = 0, e = line.size();
  while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
  return dos::ascii_lower(line.substr(b, e - b));
}

}  // namespace

bool is_qif_section_line(std::string_view line) {
  return (!line.empty() && line[0] == '!') || Contains(line, "!Type");
}

QifSection qif_section_of(std::string_view line) {
  static const char* const kAccountSections[] = {"!type:bank",  "!type:cash",  "!type:ccard",
                                                 "!type:invst", "!type:oth a", "!type:oth l"};
  const std::string h = folded_line(line);
  if (h == "!type:cat") return QifSection::CategoryList;
  if (h == "!type:class") return QifSection::ClassList;
  for (const char* a : kAccountSections)
    if (h == a) return QifSection::Transactions;
  return QifSection::Other;
}

std::int16_t QifCategoryType(const std::string& text, bool income) {
  static const char* const kInvestment[] = {"Div Income", "Int Inc",      "Invest Inc",
                                            "_DivInc",    "_IntInc",      "CapGnDst",
                                            "_RlzdGain",  "_ST CapGnDst", "_UnrlzdGain"};
  if (income) {
    for (const char* k : kInvestment)
      if (Contains(text, k)) return kBudgetOtherIncome;
    return kBudgetMemberIncome;
  }
  return Contains(text, "Tax") ? kBudgetTaxExpense : kBudgetHouseExpense;
}

std::int16_t ParseQifBudget(TextLines& file) {
  const QifSectionsFound found = find_qif_sections(file, kParseLine);
  if (!found.category_list && !found.transactions) {
    ImportLogf("Not a QIF export: no category list and no transactions\n");
    return kImportReadError;
  }
  QifParse q;
  q.bookings = read_qif_bookings(file);
  SeekLine(file, 0);
  const bool have_list = find_qif_category_list(file);
  std::string line;
  std::size_t line_start = 0;  // where the current line begins
  auto next_line = [&] {
    line_start = TellLine(file);
    return GetLine(file, &line, kParseLine);
  };
  while (have_list && next_line()) {
    // Any other section ends the list.
    if (is_qif_section_line(line)) {
      if (qif_section_of(line) == QifSection::CategoryList) continue;
      break;
    }
    if (line[0] != 'N') continue;
    // The name as stored keeps its line end when it fits.
    q.category = Cut(std::string_view(line).substr(1), kName);
    line = WithoutLineEnd(line);
    const std::string name = line.substr(1);
    q.category_sum = 0.0f;
    bool consumed_d = false;
    if (!StartsWith(name, "Tax") && Contains(line, q.prev_major_line)) {
      if (!next_line()) return kImportReadError;
      if (line[0] == 'D') {
        q.minor = Cut(WithoutLineEnd(line).substr(1), kName);
        consumed_d = true;
      } else {
        q.minor = Cut(name, kName);
      }
      ImportLogf("\nFound MajorMinor: MAJOR %s, MINOR %s\n", q.major.c_str(), q.minor.c_str());
    } else {
      if (!q.major.empty())
        if (std::int16_t r = StorePendingMajor(q)) return r;
      q.major_sum = 0.0f;
      q.prev_major_line = line;
      q.major.clear();
      q.minor = kBlankName;
      const std::string n_line = line;
      if (!next_line()) return kImportReadError;
      if (line[0] == 'D') {
        q.major = Cut(WithoutLineEnd(line).substr(1), kName);
        consumed_d = true;
      } else {
        q.major = Cut(n_line.substr(1), kName);
      }
      ImportLogf("\nFound Major: MAJOR %s\n", q.major.c_str());
    }
    // The rest of the entry to its '^' says expense (E) or income (I):
    // exports write the tax flag (T) and the tax line (R) of a tax-related
    // category before it, and budget amounts (B) after it. An entry that
    // says neither is income. A section line or the next entry's N line
    // (an entry without its '^') ends the entry and is read again by the
    // loop.
    q.income = true;
    for (bool have = !consumed_d || next_line(); have; have = next_line()) {
      if (is_qif_section_line(line) || line[0] == 'N') {
        SeekLine(file, line_start);
        break;
      }
      if (line[0] == '^') break;
      if (line[0] == 'E' || line[0] == 'I') {
        q.income = line[0] == 'I';
        break;
      }
    }
    q.major_type = QifCategoryType(q.prev_major_line, q.income);
    ImportLogf("TYPE %c\n", q.income ? 'I' : 'E');
    SumTransactions(q);
    if (q.minor != kBlankName) {
      const std::int16_t minor_type = MinorBudgetType(q.major_type);
      ImportLogf("Saving MajorMinor: MAJOR Rec %d MINOR Rec %d\n", q.major_type, minor_type);
      ImportLogf("Saving MajorMinor: MAJOR %s MINOR %s AMT %f\n", q.major.c_str(), q.minor.c_str(),
                 static_cast<double>(q.category_sum));
      if (std::int16_t r = StoreBudgetCategory(q.category_sum, minor_type, q.major, q.minor, true)) return r;
    }
  }
  if (!q.major.empty())
    if (std::int16_t r = StorePendingMajor(q)) return r;
  ImportLogf("Total: UserIncome %f HouseExpense %f TaxExpense %f\n", static_cast<double>(q.totals[0]),
             static_cast<double>(q.totals[3]), static_cast<double>(q.totals[4]));
  if (std::int16_t r = WriteBudgetTotals(q.totals)) return r;
  return AddOtherRemainders(q.totals);
}

namespace {

// Sums the amounts of the records from (type, major or the lowest name)
// on, while the type matches (and the major name, when by_major), calling
// `each` for every record summed.
std::int16_t SumWalk(std::int16_t type, const std::string& major, bool by_major, float* sum,
                     const std::function<void(const BudgetCategory&)>& each) {
  *sum = 0.0f;
  const std::string name = Cut(major, kName);
  dblib::ObjectNumber o = dblib::DMMoreEqual(kBudgetClass, kBudgetIndex,
                                             {type, kBudgetKeyText, 0, by_major ? name.c_str() : "", "", 0});
  while (o >= 0) {
    dblib::ObjectHold data(o);
    if (!data) {
      dblib::DMRelease(o);
      break;
    }
    const BudgetCategory c = ReadBudgetRecord(data.get());
    data.reset();
    if (c.type != type || (by_major && c.major != name)) {
      dblib::DMRelease(o);
      break;
    }
    *sum += c.amount();
    dblib::ObjectNumber next = dblib::DMNext(o, kBudgetClass, kBudgetIndex);
    dblib::DMRelease(o);
    if (each) each(c);
    o = next;
  }
  return 0;
}

void AddMinorRemainder(std::int16_t minor_type, const std::string& major, float amount) {
  float sum = 0.0f;
  SumWalk(minor_type, major, true, &sum, {});
  if (amount - sum > 0.0f) AddToBudgetCategory(minor_type, major, "Other", amount - sum);
}

std::int16_t AddRemainders(std::int16_t type, std::int16_t minor_type, float total) {
  float sum = 0.0f;
  SumWalk(type, "", false, &sum, [&](const BudgetCategory& c) {
    if (MinorExists(minor_type, c.major)) AddMinorRemainder(minor_type, c.major, c.amount());
  });
  if (total - sum > 0.0f) return AddToBudgetCategory(type, "Other", kBlankName, total - sum);
  return 0;
}

}  // namespace

std::int16_t AddOtherRemainders(const BudgetTotalsValues& totals) {
  static constexpr struct {
    std::int16_t type, minor;
    int total;
  } kRows[] = {{10, 11, 0}, {20, 21, 1}, {30, 31, 2}, {40, 41, 3}, {50, 51, 4}, {70, 71, 6}};
  for (const auto& row : kRows)
    if (std::int16_t r = AddRemainders(row.type, row.minor, totals[static_cast<std::size_t>(row.total)]))
      return r;
  return 0;
}

std::int16_t ImportQuickenBudget(const std::string& dir) {
  TextLines file;
  std::int16_t r = LoadTextLines(BudgetFileToRead(dir, "qvbudget.qif"), &file);
  if (r == kImportInputMissing) return r;
  dialogs::ShowMessage(-1, dos::format("%-40s", "Importing Quicken Budget ...").c_str());
  if (r != kImportDone) return r;
  return ParseQifBudget(file);
}

namespace {

// The category list the rewrite builds: one entry per category that the
// account sections' transactions book to, each category once, so that the
// import counts every amount of the export once.
class RewriteCategoryList {
 public:
  explicit RewriteCategoryList(BudgetRewrite& rw) : rw_(rw) {}
  // An entry N/D/E-or-I/^ for a category not listed yet; a category without
  // a name (an L line of a class only) gets none. Names and descriptions are
  // held as texts of at most 38 characters.
  void add(const std::string& category, const std::string& description, bool expense) {
    const std::string name = Cut(category, kField);
    if (name.empty() || !listed_.insert(name).second) return;
    RewriteText(rw_, "N" + name + "\n");
    if (!description.empty()) RewriteText(rw_, "D" + Cut(description, kField) + "\n");
    RewriteText(rw_, expense ? "E\n" : "I\n");
    RewriteText(rw_, "^\n");
  }

 private:
  static constexpr std::size_t kField = 38;
  BudgetRewrite& rw_;
  std::set<std::string> listed_;
};

// One transaction as the rewrite reads it.
struct RewriteTransaction {
  std::string category;  // its L line's category ("" when it has none)
  std::string payee;     // its P line's text ("" when it has none)
  double amount = 0.0;   // its T amount, with its sign
  // Its splits: each S category once, with the sum of its $ amounts.
  std::vector<std::pair<std::string, double>> splits;
  int open_split = -1;  // the split whose $ line is still to come
};

// The entries of one transaction: a transaction with splits lists its S
// categories (each named by itself and taken as an expense when its amounts
// sum below 0) in place of its L category; one without splits lists its L
// category, described by its payee, an expense when its amount is below 0.
// An opening balance lists nothing.
void list_transaction(const RewriteTransaction& t, RewriteCategoryList& list) {
  if (StartsWith(t.payee, "Opening Balance")) return;
  if (t.splits.empty()) {
    list.add(t.category, t.payee, t.amount < 0);
    return;
  }
  for (const auto& [category, sum] : t.splits) list.add(category, "", sum < 0);
}

}  // namespace

std::int16_t RewriteQifTransactions(const std::string& dir) {
  BudgetRewrite rw;
  TextLines in;
  if (std::int16_t r = BeginBudgetRewrite(dir, "qvbudget.qif", &rw, &in)) return r;
  if (!find_qif_sections(in, kRewriteLine).transactions) {
    ImportLogf("Not a QIF transaction export: no transactions in %s\n", rw.target.c_str());
    return FinishBudgetRewrite(rw, kImportReadError);
  }
  RewriteText(rw, "!Type:Cat\n");
  // First pass: the category list from the transactions of the account
  // sections.
  RewriteCategoryList list(rw);
  RewriteTransaction t;
  bool in_transactions = false;
  std::string line;
  while (!rw.failed && GetLine(in, &line, kRewriteLine)) {
    if (is_qif_section_line(line)) {
      in_transactions = qif_section_of(line) == QifSection::Transactions;
      t = {};
      continue;
    }
    if (!in_transactions) continue;
    switch (line[0]) {
      case 'L': t.category = booked_category(line); break;
      case 'P': t.payee = WithoutLineEnd(line).substr(1); break;
      case 'T': t.amount = AmountOf(line, 19); break;
      case 'S': {
        const std::string category = booked_category(line);
        std::size_t i = 0;
        while (i < t.splits.size() && t.splits[i].first != category) ++i;
        if (i == t.splits.size()) t.splits.push_back({category, 0.0});
        t.open_split = static_cast<int>(i);
        break;
      }
      case '$':
        if (t.open_split >= 0) t.splits[static_cast<std::size_t>(t.open_split)].second += AmountOf(line, 19);
        t.open_split = -1;
        break;
      case '^':
        list_transaction(t, list);
        t = {};
        break;
      default: break;
    }
  }
  // Second pass: the input without its P and N lines.
  SeekLine(in, 0);
  while (!rw.failed && GetLine(in, &line, kRewriteLine))
    if (line[0] != 'P' && line[0] != 'N') RewriteText(rw, line);
  return FinishBudgetRewrite(rw, rw.failed ? kImportWriteError : kImportDone);
}

}  // namespace memberimport
