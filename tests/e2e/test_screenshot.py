"""`screenshot`: the request, the file name, and a file that is written whole or not at all."""

import os
import re
import stat
import threading
import time
import tty

import pytest

from conftest import TOKEN, remote

PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40
SAVED = "\u2705 Screenshot saved: "


def test_defaults_name_the_file_after_the_vm_and_the_time(zemk, server, workdir):
    server.reply("/vm/screenshot", body=PNG, headers={"Content-Type": "image/png"})
    before = int(time.time())
    r = zemk("screenshot", "vm1", *remote(server))
    after = int(time.time())
    assert (r.status, r.stderr) == (0, "")
    match = re.fullmatch(re.escape(SAVED + str(workdir) + "/vm1-") + r"(\d+)\.png\n", r.stdout)
    assert match and before <= int(match.group(1)) <= after
    assert (workdir / f"vm1-{match.group(1)}.png").read_bytes() == PNG
    assert len(server.requests) == 1
    req = server.requests[0]
    assert (req.method, req.path, req.query) == (
        "GET", "/vm/screenshot", [("name", "vm1"), ("format", "png")])
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("options,query,extension", [
    (["--format", "jpeg", "--quality", "0.7"], [("format", "jpeg"), ("quality", "0.7")], "jpg"),
    (["--format", "jpeg"], [("format", "jpeg"), ("quality", "0.85")], "jpg"),
    (["--format", "jpeg", "--quality", "2"], [("format", "jpeg"), ("quality", "2.0")], "jpg"),
    (["--quality", "0.5", "--format", "jpeg", "--quality", "1"],
     [("format", "jpeg"), ("quality", "1.0")], "jpg"),
    (["--format", "JPEG"], [("format", "JPEG")], "png"),
    (["--format", "jpg", "--quality", "0.5"], [("format", "jpg")], "png"),
    (["--format", "png", "--quality", "0.5"], [("format", "png")], "png"),
    (["--format", "a b&c"], [("format", "a b&c")], "png"),
])
def test_format_and_quality(zemk, server, workdir, options, query, extension):
    server.reply("/vm/screenshot", body=b"img")
    r = zemk("screenshot", "my vm", *options, *remote(server))
    assert r.status == 0
    assert server.requests[0].query == [("name", "my vm"), *query]
    [written] = os.listdir(workdir)
    assert re.fullmatch(r"my vm-\d+\." + extension, written)
    assert r.stdout == SAVED + str(workdir / written) + "\n"


@pytest.mark.parametrize("output", ["out.jpg", "sub/shot.png", "sub/../weird.bin"])
def test_output_path_is_used_as_given_and_reported_absolute(zemk, server, workdir, output):
    (workdir / "sub").mkdir()
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--format", "jpeg", "--quality", "0.7", "--output", output,
             *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, SAVED + str(workdir / output) + "\n", "")
    assert (workdir / output).read_bytes() == PNG
    assert server.requests[0].query == [("name", "vm1"), ("format", "jpeg"), ("quality", "0.7")]


def test_absolute_output_replaces_an_existing_file(zemk, server, tmp_path):
    target = tmp_path / "shot.png"
    target.write_bytes(b"old" * 10000)
    server.reply("/vm/screenshot", body=b"")
    r = zemk("screenshot", "vm1", "--output", target, *remote(server))
    assert (r.status, r.stdout) == (0, SAVED + str(target) + "\n")
    assert target.read_bytes() == b""


@pytest.mark.parametrize("status,body,out", [
    (404, {"message": "VM not found"}, "\u274c HTTP 404: VM not found\n"),
    (500, "broken", "\u274c HTTP 500: broken\n"),
    (200, {"result": "error", "message": "VM is not running"}, "\u274c VM is not running\n"),
    (200, {"result": "error"}, '\u274c {"result": "error"}\n'),
    (201, {"result": "error", "message": 5}, '\u274c {"result": "error", "message": 5}\n'),
])
def test_failures_leave_an_existing_file_untouched(zemk, server, workdir, status, body, out):
    target = workdir / "shot.png"
    target.write_bytes(PNG)
    server.reply("/vm/screenshot", status=status, body=body)
    r = zemk("screenshot", "vm1", "--output", target, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert target.read_bytes() == PNG
    assert os.listdir(workdir) == ["shot.png"]


@pytest.mark.parametrize("body", [
    b'{"result": "success", "message": "not an image, still stored"}',
    b'["result", "error"]',
    b'{"result": "error"',  # not JSON
])
def test_other_2xx_bodies_are_stored_as_received(zemk, server, tmp_path, body):
    server.reply("/vm/screenshot", body=body)
    r = zemk("screenshot", "vm1", "--output", tmp_path / "x.png", *remote(server))
    assert r.stdout == SAVED + str(tmp_path / "x.png") + "\n"
    assert (tmp_path / "x.png").read_bytes() == body


def test_transport_failure_writes_nothing(zemk, server, workdir):
    server.reply("/vm/screenshot", close=True)
    r = zemk("screenshot", "vm1", *remote(server))
    assert (r.status, r.stdout) == (0, "\u274c API error: The network connection was lost.\n")
    assert os.listdir(workdir) == []


@pytest.mark.parametrize("setup,reason", [
    (lambda d: None, "No such file or directory"),
    (lambda d: (d / "missing").mkdir() or (d / "missing" / "shot.png").mkdir(), "Is a directory"),
], ids=["missing-directory", "directory-in-the-way"])
def test_unwritable_path(zemk, server, tmp_path, setup, reason):
    setup(tmp_path)
    target = tmp_path / "missing" / "shot.png"
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", target, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == f"\u274c Failed to save screenshot: {target}: {reason}\n"


def test_a_read_only_file_is_refused_and_left_as_it_was(zemk, server, user_dir):
    directory, user = user_dir
    target = directory / "reference.png"
    target.write_bytes(b"reference")
    os.chown(target, *user)
    os.chmod(target, 0o444)
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", target, *remote(server), user=user)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == f"\u274c Failed to save screenshot: {target}: Permission denied\n"
    assert target.read_bytes() == b"reference"
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o444
    assert os.listdir(directory) == ["reference.png"]


# Every name the file system takes (255 bytes here) can be written, new or replaced.
@pytest.mark.parametrize("length,exists,saved", [
    (250, False, True), (250, True, True), (255, False, True), (255, True, True),
    (256, False, False),
])
def test_long_file_names(zemk, server, workdir, length, exists, saved):
    name = "s" * (length - 4) + ".png"
    if exists:
        (workdir / name).write_bytes(b"old")
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", name, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    if saved:
        assert r.stdout == SAVED + str(workdir / name) + "\n"
        assert (workdir / name).read_bytes() == PNG
        assert os.listdir(workdir) == [name]
    else:
        assert r.stdout == f"\u274c Failed to save screenshot: {workdir / name}: File name too long\n"
        assert os.listdir(workdir) == []


def test_quality_must_be_a_number(zemk, server):
    r = zemk("screenshot", "vm1", "--quality", "high", *remote(server))
    assert r.status == 64 and r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("chain", [["real.png"], ["hop", "real.png"]], ids=["link", "two-links"])
@pytest.mark.parametrize("exists", [True, False], ids=["target-exists", "target-to-be-made"])
def test_a_symbolic_link_stays_and_its_target_is_written(zemk, server, workdir, chain, exists):
    (workdir / "images").mkdir()
    names = ["link.png", *chain[:-1]]
    targets = chain[:-1] + ["images/" + chain[-1]]
    for name, target in zip(names, targets):
        os.symlink(target, workdir / name)
    real = workdir / "images" / chain[-1]
    if exists:
        real.write_bytes(b"old")
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", "link.png", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, SAVED + str(workdir / "link.png") + "\n", "")
    assert all(os.path.islink(workdir / name) for name in names)
    assert real.read_bytes() == PNG
    assert sorted(os.listdir(workdir / "images")) == [chain[-1]]


def test_a_fifo_is_written_into_and_stays_a_fifo(zemk, server, workdir):
    fifo = workdir / "pipe"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()))
    reader.start()
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", "pipe", *remote(server))
    reader.join(10)
    assert (r.status, r.stdout) == (0, SAVED + str(fifo) + "\n")
    assert received == [PNG]
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert os.listdir(workdir) == ["pipe"]


def test_a_character_device_is_written_into(zemk, server):
    # A pseudo-terminal's slave: a character device that cannot be replaced.
    master, slave = os.openpty()
    try:
        tty.setraw(slave)
        device = os.ttyname(slave)
        server.reply("/vm/screenshot", body=b"image-bytes")
        r = zemk("screenshot", "vm1", "--output", device, *remote(server))
        assert (r.status, r.stdout) == (0, SAVED + device + "\n")
        assert os.read(master, 100) == b"image-bytes"
        assert stat.S_ISCHR(os.stat(device).st_mode)
    finally:
        os.close(master)
        os.close(slave)


def test_a_loop_of_links_is_reported(zemk, server, workdir):
    os.symlink("b.png", workdir / "a.png")
    os.symlink("a.png", workdir / "b.png")
    server.reply("/vm/screenshot", body=PNG)
    r = zemk("screenshot", "vm1", "--output", "a.png", *remote(server))
    assert r.stdout == (f"\u274c Failed to save screenshot: {workdir / 'a.png'}: "
                        "Too many levels of symbolic links\n")
    assert sorted(os.listdir(workdir)) == ["a.png", "b.png"]
