# make run   - install what is missing, build (Release), make the demo data, run the game
# make test  - install what is missing, build with ASan and UBSan, run every test
# make bench - the benchmarks, in the Release build
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build-release build-asan data clean

deps:
	@scripts/install-deps

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

data: build-release
	build/release/tools/mkdata/orv-mkdata build/release/game

run: data
	scripts/run-game build/release/game

test: build-asan
	ctest --preset asan

bench: build-release
	scripts/run-bench build/release

clean:
	rm -rf build
