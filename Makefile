# The front door: make run, make test, make bench.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(basename $(notdir $(filter-out tests/fuzz/driver.cpp,$(wildcard tests/fuzz/*.cpp))))
JOBS       ?= $(shell nproc)
# Most tests wait on the PC's clock, a terminal or another process rather
# than compute, so more of them run at once than there are cores.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 4 )))
CMAKE_ARGS ?=
# Warnings are errors where the tests are built (make test, CI, fuzz), with
# the compiler the tests were written for; a plain build and the package
# leave them warnings, so that a newer compiler's new warning fails nothing.
TEST_CMAKE_ARGS = -DVELKOR_WERROR=ON

.PHONY: all deps deps-deb deps-test deps-fuzz build build-tests run test test-release test-asan release-tests asan-build \
  asan-tests fuzz bench clean install-decoder \
  install uninstall deb

all: build

deps:
	@bash scripts/deps.sh run

deps-deb:
	@bash scripts/deps.sh deb

deps-test:
	@bash scripts/deps.sh test

deps-fuzz:
	@bash scripts/deps.sh fuzz

# Only what running and installing need: the program, its modules and its
# compressed manual page, nothing of the tests.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) --target velkor velkor_window_module velkor_formats_module velkor_dist -j $(JOBS) \
	  -- --no-print-directory

# Ctrl+C ends velkor with status 130: that is a normal way out, not an error.
run: build
	@bash scripts/run.sh ./$(BUILD)/velkor $(ARGS)

build-tests: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELKOR_TESTS=ON -DVELKOR_BENCH=ON $(TEST_CMAKE_ARGS) \
	  $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# The Release tests mostly wait (on the PC's clock, a terminal, another
# process), so the sanitizers' build runs beside them, at a lower priority
# so that it takes only what they leave, its output kept in a log that is
# shown when it fails; its tests run once both are done.
test: build-tests
	@$(MAKE) --no-print-directory -j2 release-tests asan-build ASAN_BUILD_LOG=$(ASAN_BUILD)/build.log
	@$(MAKE) --no-print-directory asan-tests

test-release: build-tests
	@$(MAKE) --no-print-directory release-tests

test-asan: asan-build
	@$(MAKE) --no-print-directory asan-tests

release-tests:
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

ASAN_BUILD_LOG ?=
asan-build: deps-test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=ON -DVELKOR_TESTS=ON -DVELKOR_BENCH=OFF \
	  $(TEST_CMAKE_ARGS) $(CMAKE_ARGS) >/dev/null
	@$(if $(ASAN_BUILD_LOG),nice -n 10 cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory \
	  >$(ASAN_BUILD_LOG) 2>&1 || { cat $(ASAN_BUILD_LOG); exit 1; },cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory)

# The compile probes (label compile-probe) compile the same files with the
# same flags in either tree, so they run once, in the tree above.
asan-tests:
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(TEST_JOBS) -LE compile-probe

# Each fuzz target under libFuzzer for FUZZ_SECONDS, starting from its
# checked-in corpus; what it finds new goes to $(FUZZ_BUILD)/corpus/, a crash
# to $(FUZZ_BUILD)/crash-*, and the run stops there.
fuzz: deps-fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_FUZZ=ON \
	  -DVELKOR_TESTS=ON -DVELKOR_BENCH=OFF $(TEST_CMAKE_ARGS) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz-targets -j $(JOBS) -- --no-print-directory
	@for t in $(FUZZ_TARGETS); do \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  $(FUZZ_BUILD)/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=25 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crash-$$t- $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

bench: build-tests
	@./$(BUILD)/velkor-bench $(BENCH_ARGS)

# The program, its modules, manual page, completion, desktop entry, decoder
# and documents under PREFIX (within DESTDIR when given), as the package
# has them under /usr. After `make`, `sudo make install` (as root: make
# install) installs what was built and writes nothing in the build tree but
# its lists of what it installed, $(BUILD)/install_manifest.txt, and of the
# folders it made, $(BUILD)/install_dirs.txt; a tree never built is built
# first. Those lists are what `make uninstall` removes (with the same
# DESTDIR, which they leave out), a folder only once empty.
PREFIX ?= /usr/local

install: $(if $(and $(wildcard $(BUILD)/velkor),$(wildcard $(BUILD)/dist/velkor.1.gz)),,build)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@cmake -DMANIFEST=$(BUILD)/install_manifest.txt -DDESTDIR="$(DESTDIR)" -P dist/uninstall.cmake

# The Debian package, velkor_<version>_<arch>.deb in $(BUILD): `sudo apt
# install ./build/velkor_1.0.0_amd64.deb`.
deb: deps-deb build
	@cd $(BUILD) && cpack -G DEB

# The protocol decoder, where libsigrokdecode looks for a user's own: PulseView
# and sigrok-cli (-P velkor) then list it.
DECODERS ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/libsigrokdecode/decoders

install-decoder:
	@mkdir -p "$(DECODERS)/velkor"
	@cp decoders/velkor/__init__.py decoders/velkor/pd.py "$(DECODERS)/velkor/"
	@echo "velkor: decoder installed in $(DECODERS)/velkor"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
