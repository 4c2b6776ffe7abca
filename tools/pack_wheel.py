"""Pack what a meson build installs into a wheel for the interpreter it was built for.

    pack_wheel.py BUILD_DIR PYTHON OUT_DIR

The build backend serves only the interpreters that meson itself runs on; this serves the others,
from the same build and with the same metadata.
"""

import base64
import hashlib
import json
import pathlib
import subprocess
import sys
import zipfile

try:
    import tomllib
except ImportError:  # before 3.11
    import tomli as tomllib

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The interpreter, ABI and platform tags, as the interpreter that runs this prints them.
TAGS = """
import sys, sysconfig
abi = sysconfig.get_config_var("SOABI").split("-")[1]
platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
print("cp%d%d" % sys.version_info[:2], "cp" + abi, platform)
"""


def introspect(build, what):
    meson = pathlib.Path(sys.executable).with_name("meson")
    found = subprocess.run([meson, "introspect", build, what], capture_output=True, check=True)
    return json.loads(found.stdout)


def metadata(project, version):
    fields = [
        ("Metadata-Version", "2.1"),
        ("Name", project["name"]),
        ("Version", version),
        ("Summary", project["description"]),
        ("Requires-Python", project["requires-python"]),
        *(("Requires-Dist", each) for each in project["dependencies"]),
        ("Description-Content-Type", "text/markdown"),
    ]
    head = "".join(f"{key}: {value}\n" for key, value in fields)
    return head + "\n" + (ROOT / project["readme"]).read_text()


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}\n"


def main(build, python, out):
    build, out = pathlib.Path(build).resolve(), pathlib.Path(out)
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    version = introspect(build, "--projectinfo")["version"]
    tags = subprocess.run([python, "-c", TAGS], capture_output=True, check=True, text=True)
    tag = "-".join(tags.stdout.split())
    site = build / "site"
    files = sorted(pathlib.Path(path) for path in introspect(build, "--installed").values())
    dist_info = f"{project['name']}-{version}.dist-info"
    generated = {
        f"{dist_info}/METADATA": metadata(project, version),
        f"{dist_info}/WHEEL": (
            f"Wheel-Version: 1.0\nGenerator: {pathlib.Path(__file__).name}\n"
            f"Root-Is-Purelib: false\nTag: {tag}\n"
        ),
    }

    out.mkdir(parents=True, exist_ok=True)
    wheel = out / f"{project['name']}-{version}-{tag}.whl"
    record = ""
    with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in files:
            name = path.relative_to(site).as_posix()
            archive.write(path, name)
            record += record_line(name, path.read_bytes())
        for name, text in generated.items():
            archive.writestr(name, text)
            record += record_line(name, text.encode())
        archive.writestr(f"{dist_info}/RECORD", record + f"{dist_info}/RECORD,,\n")
    print(wheel)


if __name__ == "__main__":
    main(*sys.argv[1:])
