// Starts and stops the local data service for a test run.
import { spawn, type ChildProcess } from 'node:child_process'
import { once } from 'node:events'
import { createWriteStream, existsSync } from 'node:fs'
import { connect } from 'node:net'
import { SERVICE_PORT } from './settings'

export interface RunningService {
  process: ChildProcess
  stop: () => Promise<void>
}

export interface ServiceOptions {
  binary: string
  dataDir: string
  anonKey: string
  serviceRoleKey: string
  jwtSecret: string
  logFile: string
}

const READY_TIMEOUT_MS = 20_000
const STOP_GRACE_MS = 5_000

/** True when something already accepts connections on the port. */
export async function portInUse(port: number): Promise<boolean> {
  return new Promise((resolvePromise) => {
    const socket = connect({ host: '127.0.0.1', port })
    socket.once('connect', () => {
      socket.destroy()
      resolvePromise(true)
    })
    socket.once('error', () => resolvePromise(false))
  })
}

export async function startDataService(options: ServiceOptions): Promise<RunningService> {
  if (!existsSync(options.binary)) {
    throw new Error(
      `data service program not found at ${options.binary}: build it first (bash scripts/build.sh) or set DOMIVEL_DATASERVICE_BIN`,
    )
  }
  if (await portInUse(SERVICE_PORT)) {
    throw new Error(
      `port ${SERVICE_PORT} is already taken on 127.0.0.1; the page is built against it, so stop whatever listens there first`,
    )
  }

  const child = spawn(options.binary, [], {
    env: {
      ...environmentWithoutServiceSettings(),
      DOMIVEL_DATA_DIR: options.dataDir,
      DOMIVEL_PORT: String(SERVICE_PORT),
      DOMIVEL_ANON_KEY: options.anonKey,
      DOMIVEL_SERVICE_ROLE_KEY: options.serviceRoleKey,
      DOMIVEL_JWT_SECRET: options.jwtSecret,
      DOMIVEL_EMAIL_CONFIRM: 'off',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const log = createWriteStream(options.logFile)
  child.stderr?.pipe(log)

  let exited = child.exitCode !== null
  child.once('exit', () => {
    exited = true
  })

  const stop = async () => {
    if (exited) return
    child.kill('SIGTERM')
    const timer = setTimeout(() => child.kill('SIGKILL'), STOP_GRACE_MS)
    await once(child, 'exit').catch(() => undefined)
    clearTimeout(timer)
  }

  try {
    await waitForReadyLine(child)
  } catch (error) {
    await stop()
    throw error
  }
  child.stdout?.pipe(log)
  return { process: child, stop }
}

/** The caller's environment without any DOMIVEL_ setting, so only the run's own settings apply. */
function environmentWithoutServiceSettings(): NodeJS.ProcessEnv {
  return Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('DOMIVEL_')))
}

function waitForReadyLine(child: ChildProcess): Promise<void> {
  return new Promise((resolvePromise, reject) => {
    let output = ''
    let errors = ''
    const timer = setTimeout(() => finish(new Error(`the data service did not report ready within ${READY_TIMEOUT_MS} ms:\n${errors}`)), READY_TIMEOUT_MS)
    const onOut = (chunk: Buffer) => {
      output += chunk.toString()
      if (/listening on http:\/\//.test(output)) finish()
    }
    const onErr = (chunk: Buffer) => {
      errors += chunk.toString()
    }
    const onExit = (code: number | null) => finish(new Error(`the data service stopped at start (status ${code}):\n${errors}`))
    function finish(error?: Error) {
      clearTimeout(timer)
      child.stdout?.off('data', onOut)
      child.stderr?.off('data', onErr)
      child.off('exit', onExit)
      if (error) reject(error)
      else resolvePromise()
    }
    child.stdout?.on('data', onOut)
    child.stderr?.on('data', onErr)
    child.once('exit', onExit)
  })
}
