# Set-up, build, run and test on a Debian machine. Missing packages are
# installed with apt-get (through sudo when not root): `make run` installs
# what building and running need, `make test` adds what the tests need.
BUILD ?= build
# The second build, with AddressSanitizer and UndefinedBehaviorSanitizer (gcc).
SANITIZE_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Building and running: compiler, SDL window, zlib for screenshots, the
# real archivers that the DOS archiver stand-ins hand their work to, and for
# printing cairo (PDF pages), fontconfig and a Courier-like monospaced font;
# SQLite (with its full-text index) for the message archive.
RUN_PACKAGES = cmake make g++ pkg-config libsdl2-dev zlib1g-dev unzip zip lhasa jlha-utils \
               libcairo2-dev libfontconfig-dev fonts-liberation libsqlite3-dev
# The tests: GoogleTest, an X server with its client library and the test
# extension for the real-window tests, keyboard layouts, and the default
# clang with its own runtime (sanitizers, libFuzzer) for the fuzz targets,
# whichever version the release makes the default, poppler's tools that
# read printed pages back, and the desktop entry's validator and man (with
# col) for what an install ships.
TEST_PACKAGES = libgtest-dev googletest libbenchmark-dev xvfb libx11-dev libxtst6 x11-xkb-utils \
                clang libclang-rt-dev poppler-utils desktop-file-utils man-db bsdextrautils

# Where `make install` puts the program; DESTDIR stages it for a package.
PREFIX ?= /usr/local
DESTDIR ?=
# Everything `make install` puts under PREFIX, for `make uninstall`.
INSTALLED_FILES = bin/kestrune-reader lib/kestrune-reader/kestrune-archiver \
                  lib/kestrune-reader/kestrune-window-sdl.so lib/kestrune-reader/kestrune-printing.so \
                  share/kestrune-reader/k_reader.txt \
                  share/applications/kestrune-reader.desktop share/man/man1/kestrune-reader.1 \
                  share/icons/hicolor/48x48/apps/kestrune-reader.png \
                  share/icons/hicolor/256x256/apps/kestrune-reader.png
INSTALLED_DIRS = lib/kestrune-reader share/kestrune-reader

.PHONY: deps test-deps build build-tests run test test-sanitize ci clean install uninstall

# $(call install,PACKAGES): installs those that are missing.
define install
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install,$(RUN_PACKAGES))

test-deps:
	$(call install,$(RUN_PACKAGES) $(TEST_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-tests: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestrune-reader

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The reader finds its own files from where it is installed, so the staged
# tree runs wherever it is moved.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)/,$(addsuffix ",$(INSTALLED_FILES)))
	for d in $(INSTALLED_DIRS); do if [ -d "$(DESTDIR)$(PREFIX)/$$d" ]; then rmdir "$(DESTDIR)$(PREFIX)/$$d"; fi; done

# Every test again, fuzz corpora included, in a build that stops at the first
# bad memory access, leak or undefined behaviour.
test-sanitize: test-deps
	CC=gcc CXX=g++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON -DKESTRUNE_TESTS=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# What CI runs.
ci: test test-sanitize

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
