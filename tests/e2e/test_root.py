"""The root command: help, version, usage errors and completion scripts."""

import os
import shutil
import subprocess

import pytest


def test_version(zemk):
    r = zemk("--version")
    assert (r.status, r.stdout, r.stderr) == (0, "2.0\n", "")


def test_help_forms_are_identical_and_end_with_examples(zemk):
    outs = [zemk(*w) for w in (["--help"], ["-h"], ["help"])]
    assert all(r.status == 0 and r.stderr == "" for r in outs)
    assert outs[0].stdout == outs[1].stdout == outs[2].stdout
    text = outs[0].stdout
    assert text.startswith("OVERVIEW: Halvora CLI\n")
    examples = text.split("\n\nEXAMPLES:\n", 1)[1]
    assert examples.splitlines() == [
        "  zemk list --server 192.168.1.20 --port 49152 --token YOUR_TOKEN --secure",
        "  zemk list --profile studio",
        "  zemk start ubuntu --profile studio",
        "  zemk config startup --help",
    ]


def test_unknown_command_is_a_usage_error(zemk):
    r = zemk("nosuchcommand")
    assert r.status == 64 and r.stdout == ""
    assert r.stderr.startswith("Error: ")
    assert "\nUsage: zemk " in r.stderr


def test_group_alone_shows_its_help(zemk):
    r = zemk("config")
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("OVERVIEW: Configure VM settings.\n")


def test_help_hook_words(zemk):
    # The value of an option stops the walk at the root.
    r = zemk("--format", "json", "list", "--help")
    assert r.status == 0 and "\n\nEXAMPLES:\n  zemk list --server" in r.stdout


@pytest.mark.parametrize("columns,width", [("20", 80), ("abc", 80), ("+100", 100)])
def test_columns_sets_the_help_width(zemk, columns, width):
    long = "--token YOUR_TOKEN --secure"
    r = zemk("--help", env={"COLUMNS": columns})
    first = "  zemk list --server 192.168.1.20 --port 49152 " + long
    if len(first) + 2 <= width:
        assert first + "\n" in r.stdout
    else:
        assert " \\\n      " in r.stdout.split("EXAMPLES:")[1]


@pytest.mark.parametrize("shell,check", [
    ("bash", ["bash", "-n"]), ("zsh", ["zsh", "-n"]), ("fish", ["fish", "--no-execute"])])
def test_completion_scripts_parse(zemk, tmp_path, shell, check):
    r = zemk("--generate-completion-script", shell)
    assert r.status == 0 and "config" in r.stdout
    if shutil.which(check[0]) is None:
        pytest.skip(f"{check[0]} is not installed")
    script = tmp_path / f"zemk.{shell}"
    script.write_text(r.stdout)
    p = subprocess.run([*check, str(script)], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr


def test_completion_for_unknown_shell_is_a_usage_error(zemk):
    r = zemk("--generate-completion-script", "tcsh")
    assert r.status == 64 and r.stderr.startswith("Error: ")
