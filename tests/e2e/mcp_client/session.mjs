// One session of the official MCP TypeScript SDK client with `zemk mcp`:
// initialize, tools/list, a call answered by the fake server, and a call
// cancelled while the server is still answering. Prints what it saw as JSON.
//
//   node session.mjs <zemk> <zemk mcp arguments...>

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [command, ...args] = process.argv.slice(2);
const transport = new StdioClientTransport({ command, args, env: { ...process.env }, stderr: "pipe" });
let stderr = "";
transport.stderr?.on("data", (chunk) => (stderr += chunk));

const client = new Client({ name: "zemk-e2e", version: "1.0.0" });
await client.connect(transport);
const seen = {
  server: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
};
seen.tools = (await client.listTools()).tools.map((t) => t.name);
seen.info = await client.callTool({ name: "vm_query", arguments: { action: "info", vm: "web" } });

const abort = new AbortController();
const slow = client.callTool({ name: "vm_query", arguments: { action: "stats", vm: "web" } },
                             undefined, { signal: abort.signal });
setTimeout(() => abort.abort("no longer needed"), 500);
try {
  await slow;
  seen.cancelled = "answered";
} catch (e) {
  seen.cancelled = "rejected";
}
seen.afterCancel = await client.callTool({ name: "vm_list", arguments: { names_only: true } });
await client.close();
seen.stderr = stderr;
process.stdout.write(JSON.stringify(seen) + "\n");
