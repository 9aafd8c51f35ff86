# The front door: make run, make test, make bench.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps deps-test build build-tests run test test-release test-asan bench clean install-decoder

all: build

deps:
	@bash scripts/deps.sh run

deps-test:
	@bash scripts/deps.sh test

# Only what running needs: the program and its modules, nothing of the tests.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) --target velkor velkor_window_module velkor_formats_module -j $(JOBS) -- --no-print-directory

# Ctrl+C ends velkor with status 130: that is a normal way out, not an error.
run: build
	@bash scripts/run.sh ./$(BUILD)/velkor $(ARGS)

build-tests: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELKOR_TESTS=ON -DVELKOR_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: test-release test-asan

test-release: build-tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps-test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=ON -DVELKOR_TESTS=ON -DVELKOR_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build-tests
	@./$(BUILD)/velkor-bench $(BENCH_ARGS)

# The protocol decoder, where libsigrokdecode looks for a user's own: PulseView
# and sigrok-cli (-P velkor) then list it.
DECODERS ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/libsigrokdecode/decoders

install-decoder:
	@mkdir -p "$(DECODERS)/velkor"
	@cp decoders/velkor/__init__.py decoders/velkor/pd.py "$(DECODERS)/velkor/"
	@echo "velkor: decoder installed in $(DECODERS)/velkor"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
