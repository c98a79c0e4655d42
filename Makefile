# The two commands of the README.
#   make run   builds the release configuration and starts kq29 in content/ on the demo line, in the cab of its
#              locomotive kq29-101 (content/scenery/kq29demo.scn, made by tools/make-demo-content.py)
#   make test  builds the test configuration (ASan + UBSan) and runs every test
# and for the developers:
#   make fuzz  builds the fuzz harnesses with clang and fuzzes each for FUZZ_TIME seconds (default 60),
#              FUZZ_JOBS at a time; FUZZ_FILTER picks harnesses by a regular expression over their names

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
FUZZ_TIME ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_FILTER ?=

.PHONY: run test fuzz

run:
	bash tools/install-deps.sh
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release --target kq29 -j $(JOBS)
	cd content && ../build/release/kq29 -s kq29demo.scn -v kq29-101

test:
	bash tools/install-deps.sh
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ29_SANITIZE=ON -DKQ29_TESTS=ON
	cmake --build build/test -j $(JOBS)
	bash tools/run-tests.sh build/test $(JOBS)

fuzz:
	bash tools/install-deps.sh
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ29_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build/fuzz --target kq29_fuzzers -j $(JOBS)
	bash tools/run-fuzzers.sh build/fuzz $(FUZZ_TIME) $(FUZZ_JOBS) '$(FUZZ_FILTER)'
