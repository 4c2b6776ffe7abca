"""Try an installed vexilon as a user would, away from the source tree:

    python -W error try_install.py README.md

Every extension module must import without a warning, and the README's call must print what the
README shows.
"""

import doctest
import importlib
import pathlib
import re
import sys

import vexilon


def main(readme):
    package = pathlib.Path(vexilon.__file__).parent
    assert pathlib.Path(sys.prefix).resolve() in package.resolve().parents, package
    modules = sorted(
        ".".join(path.relative_to(package.parent).with_suffix("").parts).split(".cpython")[0]
        for path in package.rglob("*.so")
    )
    for module in modules:
        importlib.import_module(module)

    text = pathlib.Path(readme).read_text()
    example = re.search(r"```python\n(.*?)```", text, re.S).group(1)
    test = doctest.DocTestParser().get_doctest(example, {}, "README", readme, 0)
    failed, attempted = doctest.DocTestRunner().run(test)
    assert failed == 0 and attempted > 0
    print("imported %d modules and ran the README's call" % len(modules))


if __name__ == "__main__":
    main(*sys.argv[1:])
