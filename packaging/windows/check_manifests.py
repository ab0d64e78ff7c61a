"""Checks the winget and Scoop manifests cpack wrote beside the Windows packages: each
parses, carries every field its schema requires, and names files that are there with
their SHA-256.

    check_manifests.py PACKAGES_DIR VERSION
"""
import hashlib
import json
import os
import re
import sys
import zipfile

import yaml

# The fields winget's 1.12.0 schemas require, by manifest type.
REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                      "License", "ShortDescription", "ManifestType", "ManifestVersion"],
    "locale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
}
INSTALLER_REQUIRED = ["Architecture", "InstallerType", "InstallerUrl", "InstallerSha256"]
SCOOP_REQUIRED = ["version", "description", "homepage", "license", "url", "hash", "bin", "shortcuts", "checkver",
                  "autoupdate"]
SHA256 = re.compile(r"^[A-Fa-f0-9]{64}$")

failures = []


def fail(message):
    failures.append(message)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check_download(where, url, digest, packages):
    """The file the address names is in the packages folder, with this digest."""
    if not SHA256.match(digest or ""):
        fail(f"{where}: {digest!r} is no SHA-256")
        return None
    path = os.path.join(packages, url.rsplit("/", 1)[-1])
    if not os.path.isfile(path):
        fail(f"{where}: {url} names no file of the packages")
        return None
    if sha256(path) != digest.lower():
        fail(f"{where}: the hash is not that of {os.path.basename(path)}")
    return path


def zip_holds(path, name):
    with zipfile.ZipFile(path) as z:
        return name.replace("\\", "/") in z.namelist()


def check_winget(packages, version):
    folder = os.path.join(packages, "manifests", "winget")
    by_type = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            manifest = yaml.safe_load(f)
        kind = manifest.get("ManifestType")
        if kind not in REQUIRED:
            fail(f"{name}: manifest type {kind!r}")
            continue
        for field in REQUIRED[kind]:
            if manifest.get(field) in (None, "", []):
                fail(f"{name}: no {field}")
        if manifest.get("ManifestVersion") != "1.12.0":
            fail(f"{name}: manifest version {manifest.get('ManifestVersion')!r}")
        if manifest.get("PackageIdentifier") != "Gorvane.Gorvane" or manifest.get("PackageVersion") != version:
            fail(f"{name}: package {manifest.get('PackageIdentifier')} {manifest.get('PackageVersion')}")
        by_type.setdefault(kind, []).append((name, manifest))

    for kind in REQUIRED:
        if kind not in by_type:
            fail(f"winget: no {kind} manifest")
    if failures:
        return
    default = by_type["version"][0][1]["DefaultLocale"]
    if [m["PackageLocale"] for _, m in by_type["defaultLocale"]] != [default]:
        fail(f"winget: the default locale is not {default}")
    if "zh-CN" not in [m["PackageLocale"] for _, m in by_type["locale"]]:
        fail("winget: no zh-CN locale")

    name, manifest = by_type["installer"][0]
    kinds = set()
    for i, installer in enumerate(manifest["Installers"]):
        where = f"{name}: installer {i + 1}"
        for field in INSTALLER_REQUIRED:
            if not installer.get(field):
                fail(f"{where}: no {field}")
        kinds.add(installer.get("InstallerType"))
        path = check_download(where, installer.get("InstallerUrl", ""), installer.get("InstallerSha256"), packages)
        if installer.get("InstallerType") == "zip":
            if installer.get("NestedInstallerType") != "portable":
                fail(f"{where}: the zip is not portable")
            nested = installer.get("NestedInstallerFiles") or []
            if [n.get("PortableCommandAlias") for n in nested] != ["gorvane"]:
                fail(f"{where}: the portable command is not gorvane")
            for n in nested:
                if path and not zip_holds(path, n.get("RelativeFilePath", "")):
                    fail(f"{where}: the zip holds no {n.get('RelativeFilePath')}")
    if kinds != {"nullsoft", "zip"}:
        fail(f"{name}: installer types {sorted(kinds)}")


def check_scoop(packages, version):
    with open(os.path.join(packages, "manifests", "scoop", "gorvane.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    for field in SCOOP_REQUIRED:
        if not manifest.get(field):
            fail(f"scoop: no {field}")
    if failures:
        return
    if manifest["version"] != version:
        fail(f"scoop: version {manifest['version']}")
    path = check_download("scoop", manifest["url"], manifest["hash"], packages)
    top = manifest.get("extract_dir", "")
    if path:
        for name in [manifest["bin"]] + [s[0] for s in manifest["shortcuts"]]:
            if not zip_holds(path, f"{top}/{name}"):
                fail(f"scoop: the zip holds no {top}/{name}")
    if "$version" not in manifest["autoupdate"].get("url", ""):
        fail("scoop: the autoupdate address does not follow the version")


def main():
    packages, version = sys.argv[1], sys.argv[2]
    check_winget(packages, version)
    check_scoop(packages, version)
    for message in failures:
        print("FAIL:", message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
