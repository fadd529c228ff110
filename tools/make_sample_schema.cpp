// Writes the sample research schema's raw files (`_Class.raw`,
// `_Attribu.raw`, `_Index.raw`) into a directory.
//
//   make_sample_schema [DIRECTORY] [-interleave]
//
// Exit codes: 0 written; 1 a file could not be written; 2 usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/sample_schema.h"

int main(int argc, char** argv) {
  std::string dir;
  bool interleave = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-interleave") == 0) {
      interleave = true;
    } else if (argv[i][0] == '-' || !dir.empty()) {
      std::fprintf(stderr, "usage: make_sample_schema [DIRECTORY] [-interleave]\n");
      return 2;
    } else {
      dir = argv[i];
    }
  }
  if (int rc = sampleschema::write_sample_schema(dir, interleave)) {
    std::fprintf(stderr, "make_sample_schema: cannot write the raw files (DOS error %d)\n", rc);
    return 1;
  }
  const auto all = sampleschema::sample_classes();
  std::size_t attributes = 0, indexes = 0;
  for (const auto& c : all) {
    attributes += c.attributes.size();
    indexes += c.indexes.size();
  }
  std::printf("_Class.raw: %zu classes\n_Attribu.raw: %zu attributes\n_Index.raw: %zu indexes\n", all.size(),
              attributes, indexes);
  return 0;
}
