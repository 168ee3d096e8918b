"""zemk mcp driven by the official MCP TypeScript SDK client, unmodified."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import TOKEN, remote

CLIENT = os.path.join(os.path.dirname(__file__), "mcp_client")


@pytest.fixture(scope="session")
def sdk_client():
    if shutil.which("node") is None:
        pytest.fail("Node.js is needed for the MCP SDK test (.ci/run installs it)")
    if not os.path.isdir(os.path.join(CLIENT, "node_modules", "@modelcontextprotocol")):
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=CLIENT, check=True,
                       capture_output=True, timeout=600)
    return os.path.join(CLIENT, "session.mjs")


def test_the_official_sdk_client_initializes_lists_calls_and_cancels(zemk, server, sdk_client):
    server.reply("/vm/info", body={"name": "web", "state": "running"})
    server.reply("/vm/stats", body={"cpu": 1}, delay=3)
    server.reply("/vm/list", body={"vms": ["web", "db"]})
    p = subprocess.run(["node", sdk_client, zemk.binary, "mcp", *remote(server), "--mode", "read"],
                       env=zemk.env(), capture_output=True, timeout=60)
    assert p.returncode == 0, p.stderr.decode()
    seen = json.loads(p.stdout)
    assert seen["server"] == {"name": "halvora", "title": "Halvora", "version": "2.0"}
    assert seen["capabilities"] == {"tools": {"listChanged": False}}
    assert "Mode: read." in seen["instructions"]
    assert seen["tools"][:3] == ["vm_list", "vm_query", "vm_screenshot"]
    assert seen["info"] == {
        "content": [{"type": "text", "text": '{"name":"web","state":"running"}'}],
        "isError": False, "structuredContent": {"name": "web", "state": "running"}}
    assert seen["cancelled"] == "rejected"
    assert seen["afterCancel"]["structuredContent"] == {"vms": ["web", "db"]}
    assert [(r.path, r.query) for r in server.requests] == [
        ("/vm/info", [("name", "web")]), ("/vm/stats", [("name", "web")]), ("/vm/list", [])]
    assert all(r.headers["x-auth-token"] == TOKEN for r in server.requests)
    records = [json.loads(x[10:]) for x in seen["stderr"].splitlines()
               if x.startswith("zemk mcp: {")]
    assert sorted(r["tool"] for r in records) == ["vm_list", "vm_query", "vm_query"]
