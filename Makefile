# The two everyday commands; everything else is CMake presets (see README).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build bench package clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/app/nubilo

test: build
	ctest --preset default -j $(JOBS)

# A Debian package of the program in build/default (CPack).
package: build
	cmake --build --preset default --target package

bench: build
	scripts/bench

clean:
	rm -rf build
