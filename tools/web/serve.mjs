// Serves a folder as a static site on 127.0.0.1 (what any static file
// server does), for `make web-serve` and the browser tests. Usage:
//   node serve.mjs DIR [PORT]     (PORT 0, the default, takes a free one)
// Prints the address once it listens.
import {createServer} from "node:http";
import {readFile, stat} from "node:fs/promises";
import {extname, join, normalize, resolve} from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".json": "application/json", ".webmanifest": "application/manifest+json",
  ".png": "image/png", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8",
  ".swg": "application/octet-stream",
};

export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
      let file = normalize(join(root, path));
      if (!file.startsWith(root)) throw new Error("outside the site");
      if ((await stat(file)).isDirectory()) file = join(file, "index.html");
      const body = await readFile(file);
      response.writeHead(200, {"Content-Type": TYPES[extname(file)] || "application/octet-stream",
                               "Content-Length": body.length, "Cache-Control": "no-cache"});
      response.end(request.method === "HEAD" ? undefined : body);
    } catch (e) {
      response.writeHead(404, {"Content-Type": "text/plain"});
      response.end("Not found\n");
    }
  });
  return new Promise((done) => server.listen(port, "127.0.0.1", () => done(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir = ".", port = "0"] = process.argv.slice(2);
  const server = await serve(dir, Number(port));
  console.log(`Serving ${dir} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
