# The two everyday commands; everything else is CMake presets (see README).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build bench package clean web serve windows windows-package

deps:
	@scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/app/nubilo

test: build
	@JOBS=$(JOBS) scripts/build-web --if-ready
	@JOBS=$(JOBS) scripts/build-windows --if-ready
	ctest --preset default -j $(JOBS)

# A Debian package of the program in build/default (CPack).
package: build
	cmake --build --preset default --target package

bench: build
	scripts/bench

# The browser build: build/web/ holds the page; serve it on 127.0.0.1 (PORT=8000 by default).
PORT ?= 8000
web:
	@JOBS=$(JOBS) scripts/build-web

serve: web
	node scripts/web-server.mjs build/web $(PORT)

# The Windows program, cross-built with mingw-w64: build/windows/nubilo.exe, and its zip.
windows:
	@JOBS=$(JOBS) scripts/build-windows

windows-package:
	@JOBS=$(JOBS) scripts/build-windows --package

clean:
	rm -rf build
