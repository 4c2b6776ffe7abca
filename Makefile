# Everything is made under build/; nothing is installed elsewhere.
#
#   make demo       run examples/tour.py
#   make test       run the tests (ARGS goes to pytest)
#   make sanitize   run them under AddressSanitizer and UBSan
#   make bench      time the kernels beside their peers (ARGS names families)
#   make lint       check the formatting and the Python code; `make format` mends what it can
#   make tidy       run clang-tidy's checks of .clang-tidy over the C++ sources
#   make wheel      pack the build into a wheel for PYTHON, which `pip install` takes into any of
#                   its environments: the way to install on 3.6, where the build backend fails
#   make wheel-test install that wheel into a fresh environment and try it away from the tree
#
# PYTHON=/path/to/python builds and runs with another interpreter. The tools, meson among them,
# run on a Python 3.10 or newer, found on PATH or named by TOOLS_PYTHON. WERROR=true makes
# warnings errors, as they are in CI.

PYTHON ?= python3
# Found now: the recipes see the tools' own python3 first on PATH.
override PYTHON := $(or $(shell command -v $(PYTHON)),$(PYTHON))
WERROR ?= $(if $(CI),true,false)

ifndef TOOLS_PYTHON
# $(call recent,NAME): the path of the interpreter NAME if it is 3.10 or newer.
recent = $(if $(filter True,$(shell $(1) -c 'import sys; print(sys.version_info >= (3, 10))' \
	2>/dev/null)),$(shell command -v $(1)))
TOOLS_PYTHON := $(firstword $(foreach name,python3 $(addprefix python3.,14 13 12 11 10),$(call recent,$(name))))
$(if $(TOOLS_PYTHON),,$(error the tools need Python 3.10 or newer: name one with TOOLS_PYTHON))
endif

TAG := $(shell $(PYTHON) -c 'import sys; print("cp%d%d" % sys.version_info[:2])')
$(if $(TAG),,$(error cannot run $(PYTHON)))
TOOLS := build/tools
VENV := build/$(TAG)/venv
RELEASE := build/$(TAG)/release
SANITIZED := build/$(TAG)/sanitized

PIP_INSTALL := -m pip install --quiet --disable-pip-version-check --only-binary :all:
CXX_SOURCES = $(shell find src -name '*.[ch]pp')
export PATH := $(CURDIR)/$(TOOLS)/bin:$(PATH)

# $(call python,BUILD): the interpreter, with the package of that build on its path.
python = PYTHONPATH=$(CURDIR)/$(1)/site $(VENV)/bin/python

.PHONY: build demo test sanitize bench lint tidy format wheel wheel-test clean
.DELETE_ON_ERROR:
.SECONDARY:

build: $(RELEASE)/site

demo: $(RELEASE)/site
	$(call python,$(RELEASE)) examples/tour.py

test: $(RELEASE)/site
	@$(call python,$(RELEASE)) -c 'import sys, numpy; print("Python", sys.version.split()[0], "and NumPy", numpy.__version__)'
	$(call python,$(RELEASE)) -m pytest -q $(ARGS)

# Huge requests must fail as they would without the sanitizer, whose `new` cannot throw: so the C++
# runtime is loaded first. The interpreter itself leaks at exit; the tests look for leaks of ours.
ASAN_LIMITS := allocator_may_return_null=1:max_allocation_size_mb=1024
sanitize: $(SANITIZED)/site
	LD_PRELOAD="$$($(CXX) -print-file-name=libstdc++.so) $$($(CXX) -print-file-name=libasan.so)" \
	ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0:$(ASAN_LIMITS) \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 PYTHONMALLOC=malloc \
	$(call python,$(SANITIZED)) -m pytest -q --capture=sys $(ARGS)

bench: $(RELEASE)/site $(VENV)/bench.done
	$(call python,$(RELEASE)) benchmarks/run.py $(ARGS)

lint: $(TOOLS)/lint.done
	@$(TOOLS)/bin/clang-format --dry-run --Werror $(CXX_SOURCES)
	$(TOOLS)/bin/ruff format --check --quiet
	$(TOOLS)/bin/ruff check

# clang does not know every flag of GCC's that the build passes. The compiler's warnings are GCC's.
tidy: $(RELEASE)/site $(TOOLS)/lint.done
	@mkdir -p build/$(TAG)/tidy
	sed 's/ -fno-loop-unroll-and-jam//' $(RELEASE)/compile_commands.json \
		> build/$(TAG)/tidy/compile_commands.json
	$(TOOLS)/bin/run-clang-tidy.py -quiet -j $$(nproc) -p build/$(TAG)/tidy \
		-clang-tidy-binary $(TOOLS)/bin/clang-tidy \
		-extra-arg=-w -warnings-as-errors='*' '$(CURDIR)/src/.*'

format: $(TOOLS)/lint.done
	@$(TOOLS)/bin/clang-format -i $(CXX_SOURCES)
	$(TOOLS)/bin/ruff format --quiet
	$(TOOLS)/bin/ruff check --fix --quiet

WHEELS := build/$(TAG)/dist
wheel: $(RELEASE)/site
	@rm -rf $(WHEELS)
	$(TOOLS)/bin/python tools/pack_wheel.py $(RELEASE) $(VENV)/bin/python $(WHEELS)

FRESH := build/$(TAG)/fresh
wheel-test: wheel
	rm -rf $(FRESH)
	$(PYTHON) -m venv $(FRESH)
	$(FRESH)/bin/python $(PIP_INSTALL) 'pip==21.3.1; python_version == "3.6"'
	$(FRESH)/bin/python $(PIP_INSTALL) $(WHEELS)/*.whl
	cd $(FRESH) && bin/python -W error $(CURDIR)/tools/try_install.py $(CURDIR)/README.md

clean:
	rm -rf build

# Building. meson runs on the default interpreter and learns of the target from a native file.

# The standard library's assertions catch an empty optional read or an index past an array, which
# the sanitizers let pass where the memory behind them is the program's own.
$(SANITIZED)/build.ninja: OPTIONS := --buildtype=debug -Doptimization=1 -Db_lundef=false \
	-Db_sanitize=address,undefined,float-cast-overflow -Dcpp_args=-D_GLIBCXX_ASSERTIONS

build/$(TAG)/%/build.ninja: | $(TOOLS)/build.done $(VENV)/test.done
	printf "[binaries]\npython = '%s'\n" $(CURDIR)/$(VENV)/bin/python > build/$(TAG)/native.ini
	$(TOOLS)/bin/meson setup $(@D) --native-file build/$(TAG)/native.ini --prefix $(CURDIR)/$(@D) \
		-Dpython.platlibdir=site -Dpython.bytecompile=-1 -Dwerror=$(WERROR) $(OPTIONS)

build/$(TAG)/%/site: build/$(TAG)/%/build.ninja $(VENV)/test.done FORCE
	$(TOOLS)/bin/ninja -C $(@D)
	@$(TOOLS)/bin/meson install -C $(@D) --no-rebuild --only-changed --quiet

.PHONY: FORCE

# Environments: one for the tools, and one for each interpreter.

$(TOOLS)/pyvenv.cfg:
	$(TOOLS_PYTHON) -m venv $(TOOLS)

# NumPy and SciPy offer 3.6 on AArch64 only manylinux2014 wheels, which pip reads from 19.3 on;
# 3.6.15 comes with pip 18.1, and 21.3.1 is the last for 3.6.
$(VENV)/pyvenv.cfg:
	$(PYTHON) -m venv $(VENV)
	$(VENV)/bin/python $(PIP_INSTALL) 'pip==21.3.1; python_version == "3.6"'

$(TOOLS)/%.done: requirements/%.txt $(TOOLS)/pyvenv.cfg
	$(TOOLS)/bin/python $(PIP_INSTALL) -r $<
	@touch $@

$(VENV)/%.done: requirements/%.txt $(VENV)/pyvenv.cfg
	$(VENV)/bin/python $(PIP_INSTALL) -r $<
	@touch $@
