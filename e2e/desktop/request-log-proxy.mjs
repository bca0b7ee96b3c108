// Sits on the data service's address and forwards everything to the real service, writing one
// line per request (method, path, status, whether a user's token was sent, seconds since start)
// so that a test can tell what the page did. Tokens and bodies are never written.
//   node request-log-proxy.mjs LISTEN_PORT UPSTREAM_PORT ANON_KEY LOG_FILE
import { appendFileSync } from 'node:fs'
import { createServer, request as forward } from 'node:http'
import { connect } from 'node:net'

const [listenPort, upstreamPort, anonKey, logFile] = process.argv.slice(2)
if (!listenPort || !upstreamPort || !anonKey || !logFile) {
  console.error('usage: request-log-proxy.mjs LISTEN_PORT UPSTREAM_PORT ANON_KEY LOG_FILE')
  process.exit(2)
}

const started = Date.now()
const elapsed = () => ((Date.now() - started) / 1000).toFixed(1).padStart(6)

function caller(headers) {
  const bearer = /^Bearer (.+)$/i.exec(headers.authorization ?? '')?.[1]
  if (!bearer) return 'none'
  return bearer === anonKey ? 'anon' : 'user'
}

const server = createServer((incoming, outgoing) => {
  const upstream = forward(
    { host: '127.0.0.1', port: Number(upstreamPort), method: incoming.method, path: incoming.url, headers: incoming.headers },
    (answer) => {
      appendFileSync(logFile, `${incoming.method} ${incoming.url} ${answer.statusCode} ${caller(incoming.headers)} ${elapsed()}\n`)
      outgoing.writeHead(answer.statusCode ?? 502, answer.headers)
      answer.pipe(outgoing)
    },
  )
  upstream.on('error', () => {
    appendFileSync(logFile, `${incoming.method} ${incoming.url} 502 ${caller(incoming.headers)} ${elapsed()}\n`)
    outgoing.writeHead(502).end()
  })
  incoming.pipe(upstream)
})

// WebSocket upgrades go through untouched.
server.on('upgrade', (incoming, socket, head) => {
  const upstream = connect(Number(upstreamPort), '127.0.0.1', () => {
    const lines = [`${incoming.method} ${incoming.url} HTTP/1.1`]
    for (let i = 0; i < incoming.rawHeaders.length; i += 2) lines.push(`${incoming.rawHeaders[i]}: ${incoming.rawHeaders[i + 1]}`)
    upstream.write(`${lines.join('\r\n')}\r\n\r\n`)
    upstream.write(head)
    upstream.pipe(socket)
    socket.pipe(upstream)
  })
  upstream.on('error', () => socket.destroy())
  socket.on('error', () => upstream.destroy())
})

server.on('error', (error) => {
  console.error(`request-log-proxy: ${error.message}`)
  process.exit(1)
})
server.listen(Number(listenPort), '127.0.0.1', () => console.log(`proxy listening on http://127.0.0.1:${listenPort}`))
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0))
