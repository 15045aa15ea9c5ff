# make run [ARGS="..."]  install what is missing, build orvel_desktop alone, start it
# make build             install what is missing, build the whole release tree (tests, benchmarks)
# make test              install what is missing, build with sanitizers what the tests
#                        run (no benchmarks), run every test while the ThreadSanitizer
#                        tree builds, then the tests of the modules that start threads
#                        under ThreadSanitizer (make test-tsan alone builds and runs only those)
# make format            format every tracked C++ file with .clang-format (CI never checks it)
JOBS  ?= $(shell nproc)
# Tests run two to a processor: most of them start the program and wait
# for its frames and its output, and would leave a processor idle.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
ARGS  ?=
RELEASE := build/release
CHECK   := build/asan
TSAN    := build/tsan
# Where scripts/setup installs what Debian does not package; setup and CMake
# read the same folder.
export ORVEL_DEPS_PREFIX ?= /opt/orvel-deps
CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_DEPS_PREFIX=$(ORVEL_DEPS_PREFIX) \
  -DORVEL_IMGUI_DIR=$(ORVEL_DEPS_PREFIX)/src/imgui -DORVEL_FONT_DIR=$(ORVEL_DEPS_PREFIX)/share/fonts/inter

.PHONY: setup build run test test-tsan tsan-tests bench format clean
setup:
	@scripts/setup

build: setup
	@$(CONFIGURE) -B $(RELEASE) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# make run builds only the program and what it links, in the same tree as
# make build: a user who asked to start it does not wait for the tests and
# the benchmarks to compile.
run: setup
	@$(CONFIGURE) -B $(RELEASE) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS) --target orvel_desktop
	@exec $(RELEASE)/apps/desktop/orvel_desktop $(ARGS)

# The ThreadSanitizer tree is built at the lowest priority while the
# sanitizer tree's tests run (scripts/run_while_building), then its tests run.
test: setup
	@$(CONFIGURE) -B $(CHECK) -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCHMARKS=OFF >/dev/null
	@$(CONFIGURE) -B $(TSAN) -DORVEL_TSAN=ON -DORVEL_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(CHECK) -j $(JOBS) --target orvel_test_programs
	@scripts/run_while_building $(TSAN) $(JOBS) -- \
	  ctest --test-dir $(CHECK) -j $(TEST_JOBS) --output-on-failure --no-tests=error
	@$(MAKE) --no-print-directory tsan-tests

test-tsan: setup
	@$(CONFIGURE) -B $(TSAN) -DORVEL_TSAN=ON -DORVEL_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target orvel_test_programs
	@$(MAKE) --no-print-directory tsan-tests

tsan-tests:
	@TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/support/tsan.supp" ctest --test-dir $(TSAN) -j $(TEST_JOBS) --output-on-failure --no-tests=error
	@TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/support/tsan.supp" ctest --test-dir $(TSAN) -R 'RebuildJob' --repeat until-fail:20 --output-on-failure --no-tests=error

bench: build
	@echo "Benchmarks are in $(RELEASE)/bench; run them by hand."

# The generated register of diagnostic codes is left as its generator writes it.
format:
	@git ls-files -z -- '*.cpp' '*.hpp' ':!:src/base/listed_codes.hpp' ':!:src/report/detail/inter_advances.cpp' | xargs -0 -r clang-format -i

clean:
	rm -rf build
