# Set-up, build, run and test on a Debian machine. Missing packages are
# installed with apt-get (through sudo when not root).
BUILD ?= build
# The second build, with AddressSanitizer and UndefinedBehaviorSanitizer (gcc).
SANITIZE_BUILD ?= build-asan
JOBS ?= $(shell nproc)
PACKAGES = cmake make g++ pkg-config libsdl2-dev libgtest-dev googletest libbenchmark-dev \
           xvfb x11-apps libx11-dev libxtst6 unzip zip lhasa jlha-utils python3 clang libclang-rt-14-dev

.PHONY: deps build run test test-sanitize ci clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestrune-reader

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test again, fuzz corpora included, in a build that stops at the first
# bad memory access, leak or undefined behaviour.
test-sanitize: deps
	CC=gcc CXX=g++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# What CI runs.
ci: test test-sanitize

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
