# Entry points: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
GAME ?= samples/hello
FUZZ_TARGETS = kova_zip_fuzz kova_inflate_fuzz kova_base64_fuzz kova_hex_fuzz \
  kova_grammar_tables_fuzz kova_grammar_parse_fuzz kova_json_fuzz kova_xml_fuzz \
  kova_unpack_fuzz kova_gbk_fuzz kova_particle_script_fuzz kova_png_fuzz kova_jpeg_fuzz kova_webp_fuzz kova_designer_file_fuzz kova_pvr_fuzz \
  kova_text_bundle_fuzz kova_bmfont_fuzz kova_style_markup_fuzz
# Every test entry stops after this long unless it sets its own time-out.
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 120

.PHONY: deps configure build run test sanitize tsan fuzz bench deb ci clean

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

# The libFuzzer programs (clang): see tests/fuzz/CMakeLists.txt for how to run them.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKOVA_FUZZ=ON -DKOVA_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

# Every benchmark at full length.
bench: build
	for b in $(BUILD)/bin/kova_bench_*; do $$b || exit 1; done

# A Debian package of the host program in $(BUILD)/package (CPack): builds only what the
# package holds (kova_package), not the tests.
deb: configure
	cmake --build $(BUILD) -j $(JOBS) --target kova_package
	cd $(BUILD) && cpack -G DEB -B package

# What CI runs.
ci:
	.ci/run

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
