"""`resources`: one guest CPU and memory sample, checked before it is shown; failures end
with status 64 (text) or 1 (json)."""

import json
from datetime import datetime, timedelta, timezone

import pytest

from conftest import TOKEN, remote

GIB = 1 << 30


def stamp(age=0.0, fraction=False):
    t = datetime.now(timezone.utc) - timedelta(seconds=age)
    return t.strftime("%Y-%m-%dT%H:%M:%S") + (".250" if fraction else "") + "Z"


def answer(name="vm1", sampled_at=None, **sample):
    body = {"result": "success", "name": name, "sampledAt": stamp() if sampled_at is None else sampled_at,
            "sample": {"sequence": 7, "cpuPercent": 37.5, "cpuCount": 4,
                       "memoryTotalBytes": 8 * GIB, "memoryUsedBytes": 3 * GIB,
                       "memoryAvailableBytes": 5 * GIB, "swapTotalBytes": 2 * GIB,
                       "swapUsedBytes": 512}}
    for key, value in sample.items():
        if value is DROP:
            del body["sample"][key]
        else:
            body["sample"][key] = value
    return body


DROP = object()


def failure_of(r):
    """The validation error's first line, after checking the usage follows it."""
    first, _, rest = r.stderr.partition("\n")
    assert first.startswith("Error: ") and "Usage: zemk resources" in rest
    return first[len("Error: "):]


def test_fresh_sample_prints_seven_lines(zemk, server):
    body = answer()
    server.reply("/vm/resources", body=body)
    r = zemk("resources", "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (
        "VM: vm1\n"
        "Status: Live\n"
        f"Sampled: {body['sampledAt']}\n"
        "CPU: 37.5% \u00b7 4 vCPUs\n"
        "Memory: 3.0 GiB / 8.0 GiB (37.5%)\n"
        "Available: 5.0 GiB\n"
        "Swap: 512 B / 2.0 GiB\n")
    assert len(server.requests) == 1
    req = server.requests[0]
    assert (req.method, req.path, req.query) == ("GET", "/vm/resources", [("name", "vm1")])
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("age,sample,status,cpu", [
    (0, {}, "Live", "37.5%"),
    (0, {"cpuPercent": DROP}, "CPU warming up", "Unavailable"),
    (0, {"cpuPercent": None}, "CPU warming up", "Unavailable"),
    (6, {}, "Stale (last known sample)", "37.5%"),
    (6, {"cpuPercent": DROP}, "Stale (last known sample)", "Unavailable"),
    (-3600, {}, "Live", "37.5%"),  # dated in the future: never stale
    (0, {"cpuPercent": 100}, "Live", "100.0%"),
    (0, {"cpuPercent": 0}, "Live", "0.0%"),
])
def test_status_word_and_cpu_load(zemk, server, age, sample, status, cpu):
    server.reply("/vm/resources", body=answer(sampled_at=stamp(age), **sample))
    r = zemk("resources", "vm1", *remote(server))
    lines = r.stdout.splitlines()
    assert r.status == 0
    assert (lines[1], lines[3]) == (f"Status: {status}", f"CPU: {cpu} \u00b7 4 vCPUs")


@pytest.mark.parametrize("sampled_at,status", [
    ("0001-01-01T00:00:00Z", "Stale (last known sample)"),
    ("1600-02-29T12:00:00.5Z", "Stale (last known sample)"),
    ("2300-01-01T00:00:00Z", "Live"),
    ("9999-12-31T23:59:59.999999999Z", "Live"),
])
def test_samples_dated_in_any_year(zemk, server, sampled_at, status):
    server.reply("/vm/resources", body=answer(sampled_at=sampled_at))
    r = zemk("resources", "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.splitlines()[1:3] == [f"Status: {status}", f"Sampled: {sampled_at}"]


def test_sizes_of_every_unit_and_missing_optionals(zemk, server):
    body = answer(memoryTotalBytes=1048575, memoryUsedBytes=1048575,
                  memoryAvailableBytes=DROP, swapTotalBytes=DROP, swapUsedBytes=DROP,
                  sampled_at=stamp(fraction=True))
    server.reply("/vm/resources", body=body)
    r = zemk("resources", "vm1", *remote(server))
    assert r.status == 0
    assert r.stdout.splitlines()[4:] == [
        "Memory: 1024.0 KiB / 1024.0 KiB (100.0%)",
        "Available: Unavailable",
        "Swap: Unavailable / Unavailable",
    ]


def test_whole_valued_floats_are_integers(zemk, server):
    body = json.dumps(answer(memoryUsedBytes=DROP, cpuCount=DROP))[:-2]
    server.reply("/vm/resources", body=body + ', "cpuCount": 4.0, "memoryUsedBytes": 3.221225472e9}}')
    r = zemk("resources", "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert "CPU: 37.5% \u00b7 4 vCPUs\nMemory: 3.0 GiB / 8.0 GiB (37.5%)\n" in r.stdout


def test_json_format_prints_the_body_as_received(zemk, server):
    raw = json.dumps(answer()).encode() + b"  "
    server.reply("/vm/resources", body=raw)
    r = zemk("resources", "vm1", "--format", "json", *remote(server))
    assert (r.status, r.stdout_bytes, r.stderr) == (0, raw + b"\n", "")


MAX = (1 << 64) - 1


@pytest.mark.parametrize("body", [
    answer(name="VM1"),
    answer(sampled_at=stamp().replace("T", " ")),
    answer(sampled_at=""),
    answer(sampled_at="2026-03-01T10:15:30"),
    answer(cpuCount=0),
    answer(cpuCount=-2),
    answer(memoryTotalBytes=0, memoryUsedBytes=0),
    answer(memoryUsedBytes=8 * GIB + 1),
    answer(memoryTotalBytes=MAX - 1, memoryUsedBytes=MAX),  # equal as doubles, not as integers
    answer(cpuPercent=100.5),
    answer(cpuPercent=-1),
], ids=["name-case", "space-for-T", "empty-date", "no-zone", "no-cpus", "negative-cpus",
        "no-memory", "used-over-total", "u64-exact", "cpu-over-100", "cpu-negative"])
@pytest.mark.parametrize("fmt", ["text", "json"])
def test_implausible_samples_are_refused(zemk, server, body, fmt):
    server.reply("/vm/resources", body=body)
    r = zemk("resources", "vm1", "--format", fmt, *remote(server))
    if fmt == "text":
        assert (r.status, r.stdout) == (64, "")
        assert failure_of(r) == "Resources unavailable: Invalid guest resource sample"
    else:
        assert (r.status, r.stderr) == (1, "")
        assert json.loads(r.stdout) == {"result": "error",
                                        "message": "Invalid guest resource sample"}
        assert r.stdout == ('{"message":"Invalid guest resource sample","result":"error"}\n')


@pytest.mark.parametrize("body", [
    answer(memoryUsedBytes=-1),
    answer(memoryUsedBytes=1.5),
    answer(memoryTotalBytes=MAX + 1),
    answer(cpuCount="4"),
    answer(cpuCount=DROP),
    answer(cpuPercent="high"),
    answer(sequence=DROP),
    answer(swapUsedBytes=-5),
    {**answer(), "name": None},
    {**answer(), "sample": None},
    {**answer(), "sample": [1]},
    {"result": "success", "name": "vm1", "sampledAt": stamp()},
])
def test_samples_that_do_not_decode(zemk, server, body):
    server.reply("/vm/resources", body=body)
    text = zemk("resources", "vm1", *remote(server))
    assert text.status == 64
    assert failure_of(text).startswith("Resources unavailable: Invalid guest resource sample: ")
    as_json = zemk("resources", "vm1", "--format", "json", *remote(server))
    assert as_json.status == 1
    assert json.loads(as_json.stdout)["message"].startswith("Invalid guest resource sample: ")


@pytest.mark.parametrize("status,body,detail", [
    (200, {"result": "error", "message": "VM is not running"}, "VM is not running"),
    (200, {"result": "Success", "name": "vm1"}, "HTTP 200"),
    (200, {}, "HTTP 200"),
    (503, {**answer(), "message": "Guest tools are busy"}, "Guest tools are busy"),
    (500, {"result": "error"}, "HTTP 500"),
    (404, {"result": "error", "message": 4}, "HTTP 404"),
])
def test_answers_that_are_not_a_success(zemk, server, status, body, detail):
    server.reply("/vm/resources", status=status, body=body)
    text = zemk("resources", "vm1", *remote(server))
    assert (text.status, text.stdout) == (64, "")
    assert failure_of(text) == "Resources unavailable: " + detail
    as_json = zemk("resources", "vm1", "--format", "json", *remote(server))
    assert (as_json.status, as_json.stdout, as_json.stderr) == (1, json.dumps(body) + "\n", "")


@pytest.mark.parametrize("status,body,message", [
    (500, "<html>oops</html>", "Invalid resources response (HTTP 500): "),
    (200, "", "Invalid resources response (HTTP 200): "),
    (200, [answer()], "Invalid resources response (HTTP 200)"),
    (200, "7", "Invalid resources response (HTTP 200)"),
    # A number the reader cannot hold is unreadable like any other body.
    (200, '{"result":"success","cpu":1e99999}', "Invalid resources response (HTTP 200): "),
    (200, '{"result":"success","sample":{"cpuCount":-1e400}}',
     "Invalid resources response (HTTP 200): "),
])
def test_bodies_that_are_not_an_object(zemk, server, status, body, message):
    server.reply("/vm/resources", status=status, body=body)
    text = zemk("resources", "vm1", *remote(server))
    assert text.status == 64
    assert failure_of(text).startswith("Resources unavailable: " + message)
    as_json = zemk("resources", "vm1", "--format", "json", *remote(server))
    assert as_json.status == 1
    reported = json.loads(as_json.stdout)
    assert reported["result"] == "error" and reported["message"].startswith(message)
    if message.endswith(")"):
        assert reported["message"] == message


def test_transport_failure(zemk, server):
    server.reply("/vm/resources", close=True)
    text = zemk("resources", "vm1", *remote(server))
    assert text.status == 64
    assert failure_of(text) == "Resources unavailable: The network connection was lost."
    as_json = zemk("resources", "vm1", "--format", "json", *remote(server))
    assert (as_json.status, as_json.stderr) == (1, "")
    assert as_json.stdout == ('{"message":"The network connection was lost.","result":"error"}\n')
    assert TOKEN not in text.stderr + as_json.stdout


@pytest.mark.parametrize("fmt", ["yaml", "JSON", ""])
def test_format_must_be_text_or_json_before_anything_is_sent(zemk, server, fmt):
    r = zemk("resources", "vm1", "--format", fmt, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert failure_of(r) == "--format must be text or json"
    assert server.requests == []


def test_unbuildable_url_is_a_validation_error(zemk):
    r = zemk("resources", "vm1", "--server", "bad host", "--token", "t")
    assert r.status == 64
    assert failure_of(r) == "Failed to construct API URL"
