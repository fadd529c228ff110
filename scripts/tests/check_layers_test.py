#!/usr/bin/env python3
"""The layer check on small projects made here: a clean one passes, and each
kind of wrong include or link is found and named on its line.

    check_layers_test.py CHECK_LAYERS_PY WORK_DIR
"""

import os
import shutil
import subprocess
import sys

# A platform layer plat (the only one that includes the system's headers),
# then low (links plat), high (links low) and a program app (links high);
# side, listed between low and high, links nothing; tests/ holds a
# header-only helper and a test of low, which may include system headers.
# The README's table puts them in that order, bottom to top.
CLEAN = {
    "README.md": """# fixture

## The layers

| folder | layer | targets | what it holds |
|---|---|---|---|
| `platform/` | platform | `plat` | the system's services |
| `low/` | low | `low` | the bottom |
| `side/` | side | `side` | beside |
| `high/` | high | `high` | the top |
| `app/` | program | `app` | the program |

## After the layers

| folder | targets |
|---|---|
| `x/` | `not_a_layer` |
""",
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.20)
project(fixture LANGUAGES CXX)
add_library(plat STATIC platform/plat.cpp)
target_include_directories(plat PUBLIC ${PROJECT_SOURCE_DIR})
add_library(low STATIC low/low.cpp)
target_link_libraries(low PUBLIC plat)
target_include_directories(low PUBLIC ${PROJECT_SOURCE_DIR})
add_library(high STATIC high/high.cpp)
target_link_libraries(high PUBLIC low)
add_library(side STATIC side/side.cpp)
target_include_directories(side PUBLIC ${PROJECT_SOURCE_DIR})
add_executable(app app/main.cpp)
target_link_libraries(app PRIVATE high)
add_executable(low_tests low/tests/low_test.cpp)
target_link_libraries(low_tests PRIVATE low)
add_dependencies(low_tests app)
""",
    "low/low.h": '#pragma once\n#include "low/low_layout.h"\nint low();\n',
    "low/low_layout.h": "#pragma once\n",
    "platform/plat.h": "#pragma once\nint plat();\n",
    "platform/plat.cpp": '#include <unistd.h>\n#include <sys/stat.h>\n#include <fstream>\n#include "platform/plat.h"\n'
                         "int plat() { return static_cast<int>(getpid() > 0); }\n",
    "low/low.cpp": '#include "low/low.h"\nint low() { return 1; }\n',
    "high/high.h": '#pragma once\n#include "low/low.h"\nint high();\n',
    "high/high.cpp": '#include "high/high.h"\nint high() { return low() + 1; }\n',
    "side/side.cpp": "int side() { return 3; }\n",
    "app/main.cpp": '#include "high/high.h"\n#include "low/low.h"\nint main() { return high(); }\n',
    "testsupport/helper.h": "#pragma once\n",
    "low/tests/low_test.cpp": '#include <filesystem>\n#include "low/low.h"\n#include "testsupport/helper.h"\n'
                              "int main() { return low(); }\n",
}

# name, files changed or added, expected exit code, lines the output holds
CASES = [
    ("clean", {}, 0, ["layer check: 11 files of 6 targets include only their own layer"]),
    ("source includes a layer above",
     {"low/low.cpp": '#include "low/low.h"\n#include "high/high.h"\nint low() { return 1; }\n'}, 1,
     ['low/low.cpp:2: #include "high/high.h": high/high.h belongs to high (the target of high/high.cpp), '
      "a layer above low: high links low"]),
    ("header includes a layer above",
     {"low/low_layout.h": '#pragma once\n#include "high/high.h"\n'}, 1,
     ['low/low_layout.h:2: #include "high/high.h": high/high.h belongs to high (the target of '
      "high/high.cpp), a layer above low: high links low"]),
    ("a target it does not link",
     {"side/side.cpp": '#include "low/low.h"\nint side() { return 3; }\n'}, 1,
     ['side/side.cpp:1: #include "low/low.h": low/low.h belongs to low (the target of low/low.cpp), '
      "which side does not link"]),
    ("a header reached through a header-only helper",
     {"testsupport/helper.h": '#pragma once\n#include "high/high.h"\n'}, 1,
     ['testsupport/helper.h:2: #include "high/high.h": high/high.h belongs to high (the target of '
      "high/high.cpp), which low_tests does not link (reached from the sources of low_tests)"]),
    ("a library includes test support",
     {"side/side.cpp": '#include "testsupport/helper.h"\nint side() { return 3; }\n'}, 1,
     ['side/side.cpp:1: #include "testsupport/helper.h": testsupport/helper.h is test support, which the '
      "library side may not include"]),
    ("a build-order dependency gives no right to include",
     {"low/tests/low_test.cpp": '#include "app/app.h"\nint main() { return 0; }\n', "app/app.h": "#pragma once\n"}, 1,
     ['low/tests/low_test.cpp:1: #include "app/app.h": app/app.h belongs to app (the target(s) of app/), '
      "which low_tests does not link"]),
    ("included from its own folder",
     {"high/high.cpp": '#include "high.h"\nint high() { return low() + 1; }\n'}, 1,
     ['high/high.cpp:1: #include "high.h": names high/high.h from its own folder; include it as '
      '"high/high.h" from the project root']),
    ("link cycle",
     {"CMakeLists.txt": CLEAN["CMakeLists.txt"] + "target_link_libraries(low PUBLIC high)\n"}, 1,
     ["link cycle: high, low link one another in a circle"]),
    ("links a layer above without a circle",
     {"CMakeLists.txt": CLEAN["CMakeLists.txt"] + "target_link_libraries(side PUBLIC high)\n",
      "side/side.cpp": '#include "high/high.h"\nint side() { return high(); }\n'}, 1,
     ["target side links high, a layer above it in the README's table of layers",
      'side/side.cpp:1: #include "high/high.h": high/high.h belongs to high (the target of high/high.cpp), '
      "a layer above side in the README's table of layers"]),
    ("a target not in the table of layers",
     {"CMakeLists.txt": CLEAN["CMakeLists.txt"] + "add_library(extra STATIC side/side.cpp)\n"}, 1,
     ["target extra: not in the README's table of layers"]),
    ("a system header outside platform/",
     {"low/low.cpp": '#include <unistd.h>\n#include "low/low.h"\nint low() { return 1; }\n',
      "high/high.h": '#pragma once\n#include <sys/types.h>\n#include "low/low.h"\nint high();\n',
      "app/main.cpp": '#include <fstream>\n#include <sqlite3.h>\n#include "high/high.h"\nint main() { return high(); }\n'}, 1,
     ["low/low.cpp:1: #include <unistd.h>: only platform/ touches the operating system",
      "high/high.h:2: #include <sys/types.h>: only platform/ touches",
      "app/main.cpp:1: #include <fstream>: only platform/ touches",
      "app/main.cpp:2: #include <sqlite3.h>: only platform/ touches"]),
    ("no table of layers",
     {"README.md": "# fixture\n"}, 2, ["layer check: "]),
]


def make_project(root, changes):
    shutil.rmtree(root, ignore_errors=True)
    for name, text in {**CLEAN, **changes}.items():
        path = os.path.join(root, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    query = os.path.join(root, "build", ".cmake", "api", "v1", "query", "client-tess")
    os.makedirs(query)
    open(os.path.join(query, "codemodel-v2"), "w").close()
    subprocess.run(["cmake", "-S", os.path.join(root, "src"), "-B", os.path.join(root, "build")],
                   check=True, stdout=subprocess.DEVNULL)


def main(argv):
    check, work = argv[1], argv[2]
    failures = 0
    for name, changes, want_code, want_lines in CASES:
        root = os.path.join(work, name.replace(" ", "_"))
        make_project(root, changes)
        run = subprocess.run([sys.executable, check, os.path.join(root, "build")],
                             capture_output=True, text=True)
        out = run.stdout + run.stderr
        missing = [w for w in want_lines if not any(line.startswith(w) for line in out.splitlines())]
        if run.returncode != want_code or missing:
            failures += 1
            print(f"FAILED {name}: exit code {run.returncode} (expected {want_code})")
            for w in missing:
                print(f"  no line starting: {w}")
            print("  output:\n    " + "\n    ".join(out.splitlines()))
        else:
            print(f"ok {name}")
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
