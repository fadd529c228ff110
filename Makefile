# The two commands of the README: `make demo` and `make test`.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

# The layer check reads CMake's code model, which CMake writes into a build
# folder where this query is in place before it configures.
CODEMODEL_QUERY = .cmake/api/v1/query/client-tess/codemodel-v2
query = @mkdir -p $(1)/$(dir $(CODEMODEL_QUERY)) && touch $(1)/$(CODEMODEL_QUERY)

.PHONY: all setup configure build layers format-check demo test test-plain test-shuffled test-asan bench fuzz clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	$(call query,$(BUILD))
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# No file includes a header of a layer above its own or of a target its
# own target does not link (scripts/check_layers.py).
layers: configure
	@python3 scripts/check_layers.py $(BUILD)

# Every C++ file is as clang-format (.clang-format) leaves it.
format-check: setup
	@bash scripts/format_check.sh

demo: build
	@bash scripts/demo.sh $(BUILD)

test: format-check test-plain test-asan

test-plain: layers build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
	@bash scripts/shuffled_tests.sh $(BUILD) $(JOBS)

# Each test program once more, whole in one process, its tests shuffled
# (the seed printed; SHUFFLE_SEED=N repeats an order).
test-shuffled: build
	@bash scripts/shuffled_tests.sh $(BUILD) $(JOBS)

test-asan: setup
	$(call query,$(ASAN_BUILD))
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest -j $(JOBS) --output-on-failure

bench: setup
	$(call query,$(BENCH_BUILD))
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
	@python3 scripts/check_layers.py $(BENCH_BUILD)
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (fuzz/run.sh; FUZZ_JOBS side by side).
fuzz: setup
	$(call query,$(FUZZ_BUILD))
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESS_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@python3 scripts/check_layers.py $(FUZZ_BUILD)
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
