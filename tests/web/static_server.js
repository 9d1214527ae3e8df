"use strict";
// Serves a site folder with Python's http.server, as scripts/run.sh web does, on a free port of
// this machine. Resolves to the server's process and its address.
const { spawn } = require("node:child_process");

function serveSite(site) {
  return new Promise((resolve, reject) => {
    const server = spawn(
      "python3",
      ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
      {
        stdio: ["ignore", "pipe", "ignore"],
      },
    );
    server.stdout.on("data", (chunk) => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
    server.on("exit", (code) => reject(new Error(`http.server ended with ${code}`)));
  });
}

module.exports = { serveSite };
