# The two commands of the README: `make run` and `make test`.
BUILD    ?= build
ASAN     ?= build-asan
FUZZ     ?= build-fuzz
TSAN     ?= build-tsan
FUZZ_SECONDS ?= 60
# The OpenMP runtime's ThreadSanitizer tool, which tells the sanitizer about its barriers and locks.
TSAN_TESTS ?= test_flow test_operators test_solvers
ARCHER   ?= $(firstword $(wildcard /usr/lib/llvm-14/lib/libarcher.so) libarcher.so)
JOBS     ?= $(shell nproc)
# A case's name (basin), its folder (examples/basin) or a control file.
EXAMPLE  ?= inlet
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# The sanitizer build takes clang where it is installed: it builds the tests' unoptimised,
# instrumented code in half the time that g++ takes (looked up when the recipe runs, after deps).
SAN_CC    = $(shell command -v clang >/dev/null 2>&1 && echo "CC=clang CXX=clang++")

.PHONY: all deps configure build run test sanitize-build sanitize robust fuzz-build fuzz tsan bench clean format ci-small

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@control=$$(bash scripts/example_case.sh "$(EXAMPLE)") && echo "./$(BUILD)/kav2d $$control" && \
	  ./$(BUILD)/kav2d "$$control" < /dev/null

# The tests run as batches, one process for many tests of a program, the longest first
# (scripts/run_tests.py; `ctest --test-dir $(BUILD) -R NAME` runs any one test on its own).
test: build
	python3 scripts/run_tests.py $(BUILD) -j $(JOBS) --costs tests/test_costs.txt --column release

# Unit tests in an AddressSanitizer and UndefinedBehaviorSanitizer build, but for the few that
# tests/left_to_release.txt leaves to `make test`, each beside a test that runs its code here.
sanitize-build: deps
	@test -f $(ASAN)/CMakeCache.txt || $(SAN_CC) cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

sanitize: sanitize-build
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 python3 scripts/run_tests.py $(ASAN) -j $(JOBS) -E '^example_' --costs tests/test_costs.txt --column sanitize --leave tests/left_to_release.txt

# A quick sample of the mutation driver: damaged variants of every example run by the sanitizer
# build's program, each input checksummed before and after; status 1 on any crash, hang, changed
# input or wrong success (scripts/robust_mutate.py --help runs all of them or another sample).
robust: deps
	@test -f $(ASAN)/CMakeCache.txt || $(SAN_CC) cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS) --target kav2d
	python3 scripts/robust_mutate.py --kav2d $(ASAN)/kav2d --sample 8 --jobs $(JOBS) --timeout 60

# The fuzz targets (clang, libFuzzer with ASan and UBSan), each run for FUZZ_SECONDS.
fuzz-build: deps
	@test -f $(FUZZ)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_BENCH=OFF -DKAV_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	FUZZ_JOBS=$(JOBS) bash scripts/run_fuzz.sh $(FUZZ_SECONDS) $(FUZZ)

# The flow, operator and solver tests under ThreadSanitizer with 4 threads (clang and its OpenMP
# runtime, whose synchronisation the sanitizer understands).
tsan: deps
	@test -f $(TSAN)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_BENCH=OFF -DKAV_TSAN=ON
	cmake --build $(TSAN) -j $(JOBS) --target $(TSAN_TESTS)
	for t in $(TSAN_TESTS); do \
	  OMP_NUM_THREADS=4 KAV_TEST_THREADS=4 OMP_TOOL_LIBRARIES=$(ARCHER) \
	  TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1" ./$(TSAN)/$$t --gtest_brief=1 || exit 1; \
	done

# CI as a machine of two cores runs it: a fresh clone of HEAD, .ci/run pinned to two processors
# (CORES=0,1 by default), and each stage's time at the end.
ci-small:
	@bash scripts/ci_small.sh

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(TSAN)
