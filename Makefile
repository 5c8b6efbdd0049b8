# Entry points: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD ?= build
# The builds users get: -O3 with link-time optimisation (the package and the benchmarks), and
# the same trained on the benchmark and the samples (profile-guided; `make deb-pgo`).
RELEASE_BUILD ?= build-release
PGO_BUILD ?= build-pgo
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
GAME ?= samples/hello
# Every test entry stops after this long unless it sets its own time-out.
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 120

.PHONY: deps configure build run test sanitize tsan fuzz release bench deb deb-pgo ci clean

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-host.sh $(BUILD)/bin/kova $(GAME)

# Units, Lua scripts, host checks, fuzz corpus replays and one short run of each benchmark.
test: build
	cd $(BUILD) && $(CTEST)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer (the API sweep included).
sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(CTEST)

# Every test under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DKOVA_TSAN=ON -DKOVA_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(CTEST)

# The libFuzzer programs (clang, installed here only; every target tests/fuzz/CMakeLists.txt
# lists): see that file for how to run them.
fuzz:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKOVA_FUZZ=ON -DKOVA_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kova_fuzzers

# The package's programs and the sprite benchmark (what bench/scene/bunny_compare.sh measures),
# built as users get them: -O3 with link-time optimisation, in a folder of its own so that
# `make test` keeps its quick links.
release: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DKOVA_LTO=ON
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kova_package kova_bench_bunnymark

# Every benchmark at full length, in the release build (the first time, each of the 25 links
# optimises the whole engine: allow an hour of CPU).
bench: release
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kova_benchmarks
	for b in $(RELEASE_BUILD)/bin/kova_bench_*; do $$b || exit 1; done

# A Debian package of the host program in $(RELEASE_BUILD)/package (CPack): builds only what
# the package holds (kova_package), not the tests, with link-time optimisation.
deb: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DKOVA_LTO=ON
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kova_package
	cd $(RELEASE_BUILD) && cpack -G DEB -B package

# The same package profile-guided, in $(PGO_BUILD)/package: an instrumented build, trained by
# scripts/pgo-train.sh on the sprite benchmark and the samples, then built again with the
# profiles it wrote (every file compiles twice; the training takes a minute or two).
deb-pgo: deps
	rm -rf $(PGO_BUILD)/pgo-profile
	cmake -S . -B $(PGO_BUILD) -G Ninja -DKOVA_LTO=ON -DKOVA_PGO=generate
	cmake --build $(PGO_BUILD) -j $(JOBS) --target kova_package kova_bench_bunnymark
	scripts/pgo-train.sh $(PGO_BUILD)
	cmake -S . -B $(PGO_BUILD) -DKOVA_PGO=use
	cmake --build $(PGO_BUILD) -j $(JOBS) --target kova_package kova_bench_bunnymark
	cd $(PGO_BUILD) && cpack -G DEB -B package

# What CI runs.
ci:
	.ci/run

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) $(PGO_BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
