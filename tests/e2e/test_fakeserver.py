"""The fake server itself: what it records and how it answers."""

import http.client
import json
import ssl

import pytest


def fetch(server, method, target, body=None, headers=None, tls_ca=None, timeout=5):
    if tls_ca:
        ctx = ssl.create_default_context(cafile=tls_ca)
        conn = http.client.HTTPSConnection("127.0.0.1", server.port, context=ctx, timeout=timeout)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout)
    conn.request(method, target, body=body, headers=headers or {})
    r = conn.getresponse()
    return r.status, r.read(), dict(r.getheaders())


def test_records_requests_and_answers_in_order(server):
    server.reply("/vm/start", body={"result": "success", "message": "one"})
    server.reply("/vm/start", status=500, body="two", headers={"X-Extra": "1"})
    s1, b1, _ = fetch(server, "GET", "/vm/start?name=a+b,c%20d&x=%26&flag", headers={"X-Auth-Token": "t"})
    s2, b2, h2 = fetch(server, "POST", "/vm/start", body=b'{"k":1}')
    s3, b3, _ = fetch(server, "GET", "/vm/start")
    assert (s1, json.loads(b1)["message"]) == (200, "one")
    assert (s2, b2, h2["X-Extra"]) == (500, b"two", "1")
    assert (s3, b3) == (500, b"two")
    first, second = server.requests[0], server.requests[1]
    assert first.raw_query == "name=a+b,c%20d&x=%26&flag"
    assert first.query == [("name", "a+b,c d"), ("x", "&"), ("flag", "")]
    assert first.headers["x-auth-token"] == "t"
    assert (second.method, second.body) == ("POST", b'{"k":1}')


def test_unscripted_paths_get_404(server):
    status, body, _ = fetch(server, "GET", "/nothing")
    assert status == 404 and b"no scripted reply" in body


def test_close_without_answer(server):
    server.reply("/vm/all", close=True)
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        fetch(server, "GET", "/vm/all")


def test_tls_mode_with_test_ca(tls_server):
    tls_server.reply("/vm/all", body=[])
    status, body, _ = fetch(tls_server, "GET", "/vm/all", tls_ca=tls_server.ca_file)
    assert (status, body) == (200, b"[]")
