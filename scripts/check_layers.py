#!/usr/bin/env python3
"""Keeps the layers one-way: every project header a file includes must belong
to the file's own target or to a target that target links (directly or
through others), the targets must not link one another in a circle, no
target links or includes one listed above it in the README's table of
layers, and only platform/ includes the operating system's, SQLite's,
ncurses' or libpng's headers.

    check_layers.py BUILD_DIR [SOURCE_DIR]

The targets, their sources and their link dependencies come from CMake's
file API: the code model that CMake writes into BUILD_DIR when the query
.cmake/api/v1/query/client-tess/codemodel-v2 exists before it configures
(the Makefile and the top CMakeLists.txt make that query).

Who owns what:
  - a source file belongs to the targets that compile it;
  - a header belongs to the targets that list it or that compile the source
    of the same name beside it, else to the targets of its folder (those
    that compile a source there).
The order of the layers is the README's table under "## The layers" (its
`targets` column, bottom to top: a row's targets may use those of the rows
above it, never those of a row below). Every library and program must be
in it (a name spelled with NAME, as `NAME_fuzz`, stands for any name there);
test and benchmark programs (NAME_tests, NAME_bench) need not be, and are
ranked by nothing but what they link.

Each file's includes are checked against the targets it belongs to, and the
headers that a target's sources reach, through other headers too, against
that target. A header-only header of test support (in testsupport/ or a
tests/ folder) has no code to link: any test or tool (a program, or a
library of test support) may include it unless its folder's targets sit
above the includer, no other library may, and what it includes is checked
for each includer. One line per violation (file:line, the include, why);
the exit code is 1 when there is any, 2 when the code model cannot be read.
"""

import glob
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
SOURCE_EXT = (".cpp", ".cc", ".c")
HEADER_EXT = (".h", ".hpp")
SKIP_DIRS = {".git", "demo-work"}

# Headers of the operating system, SQLite, the terminal and libpng, and the
# standard library's own files and folders: only platform/ includes them
# (tests, benchmarks, test support, tools and fuzz hosts may, where they
# drive processes or files themselves).
OS_HEADER = re.compile(r"^(unistd\.h|fcntl\.h|dirent\.h|sys/.*|signal\.h|csignal|termios\.h|poll\.h"
                       r"|sqlite3\.h|png\.h|pngconf\.h|(ncursesw/)?n?curses[a-z_]*\.h|term\.h"
                       r"|filesystem|fstream)$")
SEAM_FOLDERS = ("platform",)
SEAM_EXEMPT_FOLDERS = ("testsupport", "tools", "fuzz")
LAYERS_HEADING = "## The layers"


def fail_setup(text):
    print(f"layer check: {text}", file=sys.stderr)
    sys.exit(2)


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        fail_setup(f"cannot read {path}: {e}")


def load_code_model(build_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        query = os.path.join(build_dir, ".cmake", "api", "v1", "query", "client-tess", "codemodel-v2")
        if os.path.exists(query):
            fail_setup(f"no code model in {build_dir} yet: configure it once more (cmake -S . -B {build_dir})")
        fail_setup(f"no code model in {build_dir}: make the query {query} and configure it "
                   f"(cmake -S . -B {build_dir}), or use make")
    index = read_json(indexes[-1])
    entry = index.get("reply", {}).get("client-tess", {}).get("codemodel-v2")
    if not entry or "jsonFile" not in entry:
        fail_setup(f"the code model in {build_dir} answers no client-tess query: configure it once more")
    model = read_json(os.path.join(reply, entry["jsonFile"]))
    targets, by_artifact = {}, {}
    for ref in model["configurations"][0]["targets"]:
        t = read_json(os.path.join(reply, ref["jsonFile"]))
        graph = t.get("backtraceGraph", {"commands": [], "nodes": []})

        def command_of(backtrace):
            node = graph["nodes"][backtrace]
            return graph["commands"][node["command"]] if "command" in node else None

        # Link dependencies only: add_dependencies() and custom commands
        # order the build but give no right to include. A dependency with
        # no backtrace at all is one CMake made up to order a cycle of
        # static libraries.
        links, made_up = [], []
        for d in t.get("dependencies", []):
            if d.get("backtrace") is None:
                made_up.append(d["id"])
            elif command_of(d["backtrace"]) == "target_link_libraries":
                links.append(d["id"])
        linked_files = [os.path.normpath(os.path.join(build_dir, t["paths"]["build"], f["fragment"]))
                        for f in t.get("link", {}).get("commandFragments", [])
                        if f.get("role") == "libraries"]
        for a in t.get("artifacts", []):
            by_artifact[os.path.normpath(os.path.join(build_dir, a["path"]))] = ref["id"]
        sources = [s["path"] for s in t.get("sources", []) if not s.get("isGenerated")]
        targets[ref["id"]] = {"name": t["name"], "type": t["type"], "links": links, "made_up": made_up,
                              "linked_files": linked_files, "sources": sources}
    # A program's link line names every library it links, directly or not.
    for t in targets.values():
        linked = [by_artifact[f] for f in t.pop("linked_files") if f in by_artifact]
        t["links"] += [w for w in linked if w not in t["links"]]
        t["repeated"] = sorted({w for w in linked if linked.count(w) > 1})
    return model["paths"]["source"], targets


LIBRARY_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY")


def find_cycles(targets):
    """The groups of targets that link each other in a circle, each as a
    sorted list of names. CMake accepts such a circle of static libraries:
    it orders them by dependencies of its own (without a backtrace) and
    names them twice on the link lines of the programs that link them; a
    circle it reports as it stands is found as well."""
    parent = {tid: tid for tid in targets}

    def root(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    def join(a, b):
        parent[root(a)] = root(b)

    for tid, t in targets.items():
        for w in t["made_up"]:
            if w in targets and targets[w]["type"] in LIBRARY_TYPES and t["type"] in LIBRARY_TYPES:
                join(tid, w)
        for w in t["repeated"]:
            join(t["repeated"][0], w)

    # Circles among the link dependencies as CMake reports them.
    index, low, stack, on_stack = {}, {}, [], set()
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in targets[v]["links"]:
            if w not in targets:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            while True:
                w = stack.pop()
                on_stack.discard(w)
                join(w, v)
                if w == v:
                    break
            if v in targets[v]["links"]:
                targets[v]["self_link"] = True

    sys.setrecursionlimit(10000)
    for v in sorted(targets):
        if v not in index:
            visit(v)

    groups = {}
    for tid in targets:
        groups.setdefault(root(tid), []).append(tid)
    return [sorted(targets[w]["name"] for w in g) for g in groups.values()
            if len(g) > 1 or targets[g[0]].get("self_link")]


def closure_of(targets, cycles):
    """Each target's name -> the names of itself and every target it links
    (every member of a circle links all the others)."""
    by_name = {t["name"]: tid for tid, t in targets.items()}
    edges = {tid: set(t["links"]) | set(t["made_up"]) for tid, t in targets.items()}
    for group in cycles:
        members = {by_name[n] for n in group}
        for m in members:
            edges[m] |= members - {m}
    result = {}
    for tid, t in targets.items():
        seen, todo = {tid}, list(edges[tid])
        while todo:
            w = todo.pop()
            if w in seen or w not in targets:
                continue
            seen.add(w)
            todo.extend(edges[w])
        result[t["name"]] = {targets[w]["name"] for w in seen}
    return result


def project_files(source_dir, build_dir):
    """Every C++ file under the source tree, as a path relative to it
    (build trees, the demo's scratch folder and .git left out)."""
    build_real = os.path.realpath(build_dir)
    found = []
    for root, dirs, files in os.walk(source_dir):
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not d.startswith("build")
                         and os.path.realpath(os.path.join(root, d)) != build_real
                         and not os.path.exists(os.path.join(root, d, "CMakeCache.txt")))
        for f in files:
            if f.endswith(SOURCE_EXT + HEADER_EXT):
                found.append(os.path.relpath(os.path.join(root, f), source_dir))
    return sorted(found)


def read_layer_order(source_dir):
    """The README's table of layers: a list of (rank, target name or
    pattern), a row's rank being its place from the bottom."""
    readme = os.path.join(source_dir, "README.md")
    try:
        with open(readme, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail_setup(f"cannot read the order of the layers from {readme}: {e}")
    order, in_section, column = [], False, None
    for line in lines:
        if line.startswith("## "):
            in_section = line.strip() == LAYERS_HEADING
            continue
        if not in_section or not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if column is None:
            if "targets" in cells:
                column = cells.index("targets")
            continue
        if set(line) <= set("|-: ") or len(cells) <= column:
            continue
        rank = len({r for r, _ in order})
        for name in re.findall(r"`([^`]+)`", cells[column]):
            if re.fullmatch(r"[a-z0-9_]+", name):
                order.append((rank, name))
            elif re.fullmatch(r"[A-Za-z0-9_]+", name):
                pattern = re.escape(name).replace("NAME", "[a-z0-9_]+")
                order.append((rank, re.compile(f"^{pattern}$")))
    if not order:
        fail_setup(f"{readme} has no table of layers (a `targets` column under \"{LAYERS_HEADING}\")")
    return order


def rank_of(order, name):
    for rank, entry in order:
        if entry == name if isinstance(entry, str) else entry.match(name):
            return rank
    return None


def include_lines(source_dir, path):
    """Every #include of `path`: (line, '"' or '<', the name)."""
    try:
        with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    return [(number, m.group(1), m.group(2)) for number, m in
            ((n, INCLUDE.match(line)) for n, line in enumerate(lines, 1)) if m]


def includes_of(source_dir, path):
    """The project files that `path` includes, as (line, the name as
    spelled, the file it names, whether it is named from the project root);
    names of files outside the project (the system's, GoogleTest's) are left
    out."""
    result = []
    for number, kind, name in include_lines(source_dir, path):
        from_root = os.path.normpath(name)
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        # A quoted name is looked up beside the including file first, as
        # the compiler does.
        if kind == '"' and beside != from_root and os.path.isfile(os.path.join(source_dir, beside)):
            result.append((number, name, beside, False))
        elif os.path.isfile(os.path.join(source_dir, from_root)) and not from_root.startswith(".."):
            result.append((number, name, from_root, True))
    return result


def os_includes_of(source_dir, path):
    """The operating system's and libraries' headers that `path` includes:
    (line, the name)."""
    return [(number, name, kind) for number, kind, name in include_lines(source_dir, path)
            if OS_HEADER.match(os.path.normpath(name)) and not os.path.isfile(os.path.join(source_dir, name))]


def main(argv):
    if len(argv) < 2 or len(argv) > 3:
        print("usage: check_layers.py BUILD_DIR [SOURCE_DIR]", file=sys.stderr)
        return 2
    build_dir = os.path.abspath(argv[1])
    model_source, targets = load_code_model(build_dir)
    source_dir = os.path.abspath(argv[2]) if len(argv) == 3 else model_source

    violations = []
    cycles = find_cycles(targets)
    for cycle in cycles:
        violations.append(f"link cycle: {', '.join(cycle)} link one another in a circle "
                          "(a target_link_libraries that points to a layer above)")
    closure = closure_of(targets, cycles)

    order = read_layer_order(source_dir)
    rank = {}
    for t in sorted(targets.values(), key=lambda x: x["name"]):
        if t["type"] not in LIBRARY_TYPES + ("EXECUTABLE",):
            continue
        r = rank_of(order, t["name"])
        if r is None and not re.search(r"_(tests|bench)$", t["name"]):
            violations.append(f"target {t['name']}: not in the README's table of layers "
                              f"(\"{LAYERS_HEADING}\"); add it to the row of its folder")
        rank[t["name"]] = r
    for t in sorted(targets.values(), key=lambda x: x["name"]):
        mine = rank.get(t["name"])
        if mine is None:
            continue
        linked = {targets[w]["name"] for w in t["links"] if w in targets}
        for w in sorted(linked):
            if rank.get(w) is None or rank[w] <= mine:
                continue
            # Reached through another target it links, whose own link is
            # reported where it is made: each link that points up is named once.
            if any(u != w and w in closure.get(u, ()) for u in linked):
                continue
            violations.append(f"target {t['name']} links {w}, a layer above it in the README's table of layers")

    def above_in_order(owners, target):
        """An owner listed above `target` in the README's order, or None."""
        mine = rank.get(target)
        if mine is None:
            return None
        higher = sorted(o for o in owners if rank.get(o) is not None and rank[o] > mine)
        return higher[0] if len(higher) == len(owners) and higher else None

    compiled_by = {}      # source or listed header -> names of the targets that have it
    folder_targets = {}   # folder -> names of the targets that compile a source there
    for t in targets.values():
        for s in t["sources"]:
            rel = os.path.normpath(os.path.relpath(os.path.join(source_dir, s), source_dir)
                                   if os.path.isabs(s) else s)
            if rel.startswith(".."):
                continue
            compiled_by.setdefault(rel, set()).add(t["name"])
            if rel.endswith(SOURCE_EXT):
                folder_targets.setdefault(os.path.dirname(rel), set()).add(t["name"])

    def is_test_support(folder):
        parts = folder.split(os.sep)
        return parts[0] == "testsupport" or "tests" in parts

    def owners_of(path):
        """The targets a header belongs to, how that was decided, and whether
        it is a header-only header of test support."""
        if path in compiled_by:
            return compiled_by[path], "its target", False
        stem = os.path.splitext(path)[0]
        for ext in SOURCE_EXT:
            if stem + ext in compiled_by:
                return compiled_by[stem + ext], f"the target of {stem + ext}", False
        folder = os.path.dirname(path)
        return (folder_targets.get(folder, set()), f"the target(s) of {folder or '.'}/",
                is_test_support(folder))

    # Tests and tools: the programs, and the libraries made of test support.
    tests_and_tools = {t["name"] for t in targets.values()
                       if t["type"] == "EXECUTABLE"
                       or (t["sources"] and all(is_test_support(os.path.dirname(s)) for s in t["sources"]))}

    def verdict(header, target):
        """None when `target` may include `header`, else why not."""
        owners, how, test_support = owners_of(header)
        if test_support and target not in tests_and_tools:
            return f"{header} is test support, which the library {target} may not include"
        if not owners and not test_support:
            return (f"{header} belongs to no target (no target compiles a source in "
                    f"{os.path.dirname(header) or '.'}/)")
        names = ", ".join(sorted(owners))
        above = sorted(o for o in owners if o != target and target in closure.get(o, ()))
        # A header-only header of test support is ranked by what it
        # includes, checked for each includer below.
        if not test_support and above_in_order(owners, target):
            if above:
                return f"{header} belongs to {names} ({how}), a layer above {target}: {above[0]} links {target}"
            return f"{header} belongs to {names} ({how}), a layer above {target} in the README's table of layers"
        if owners & closure.get(target, {target}):
            return None
        if above:
            return f"{header} belongs to {names} ({how}), a layer above {target}: {above[0]} links {target}"
        # A header-only header of test support has no code to link: the
        # tests and tools of any folder may use it, and what it includes is
        # checked for each of them below.
        if test_support:
            return None
        return f"{header} belongs to {names} ({how}), which {target} does not link"

    files = project_files(source_dir, build_dir)
    includes = {f: includes_of(source_dir, f) for f in files}
    reported = set()

    def report(path, line, name, text):
        if (path, line) in reported:
            return
        reported.add((path, line))
        violations.append(f'{path}:{line}: #include "{name}": {text}')

    unowned_sources = []
    for path in files:
        if path.endswith(SOURCE_EXT):
            file_targets = compiled_by.get(path)
            if not file_targets:
                unowned_sources.append(path)
                continue
            need_all = True   # compiled in each of its targets
        else:
            file_targets, _, test_support = owners_of(path)
            if not file_targets or test_support:
                continue      # checked where it is included
            need_all = False  # a header-only header serves one of its folder's targets
        for line, name, header, from_root in includes[path]:
            if not from_root:
                report(path, line, name, f"names {header} from its own folder; include it as "
                       f'"{header}" from the project root')
            reasons = [(t, verdict(header, t)) for t in sorted(file_targets)]
            failing = [r for t, r in reasons if r]
            if failing and (need_all or len(failing) == len(reasons)):
                report(path, line, name, failing[0])

    # The seam to the operating system: only platform/ includes its headers.
    def seam_exempt(path):
        parts = path.split(os.sep)
        return (parts[0] in SEAM_FOLDERS + SEAM_EXEMPT_FOLDERS or "tests" in parts or "bench" in parts)

    for path in files:
        if seam_exempt(path):
            continue
        for line, name, kind in os_includes_of(source_dir, path):
            spelled = f"<{name}>" if kind == "<" else f'"{name}"'
            violations.append(f"{path}:{line}: #include {spelled}: only platform/ touches the operating "
                              "system, the terminal, SQLite, libpng and files; use its services")

    # The headers each target's sources reach, through other headers too,
    # must belong to that target or to one it links.
    for t in sorted(targets.values(), key=lambda x: x["name"]):
        seen, todo = set(), [s for s in t["sources"] if s in includes]
        while todo:
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            for line, name, header, _ in includes.get(path, []):
                reason = verdict(header, t["name"])
                if reason:
                    # What lies behind a wrong include is that include's fault.
                    report(path, line, name, f"{reason} (reached from the sources of {t['name']})")
                else:
                    todo.append(header)

    for v in violations:
        print(v)
    checked = len(files) - len(unowned_sources)
    if unowned_sources:
        print(f"layer check: {len(unowned_sources)} source file(s) in no target of this build, not "
              f"checked (e.g. {unowned_sources[0]}; benchmarks need TESS_BENCH=ON)")
    if violations:
        print(f"layer check: {len(violations)} violation(s) in {checked} files of {len(targets)} targets")
        return 1
    print(f"layer check: {checked} files of {len(targets)} targets include only their own layer and "
          "the layers they link")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
