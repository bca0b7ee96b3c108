// Runs the end-to-end tests: starts the data service (and, until the service serves the page
// itself, a small static server for ui/dist), runs every e2e/tests/*.test.ts with node:test,
// stops all it started and exits with the tests' status. It builds nothing.
//   npm run test:e2e [-- e2e/tests/one.test.ts …]
import { spawn } from 'node:child_process'
import { randomBytes } from 'node:crypto'
import { once } from 'node:events'
import { existsSync } from 'node:fs'
import { copyFile, mkdir, mkdtemp, readdir, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { startDataService, type RunningService } from './harness/dataService'
import { pagePublicKey, REPO_ROOT, SERVICE_URL, settingsToEnvironment, type RunSettings } from './harness/settings'
import { serveStaticSite, type StaticSite } from './harness/staticSite'

const RUN_TIMEOUT_MS = 10 * 60_000

/** Whether the service answers its root with the page (browser mode). */
async function serviceServesPage(): Promise<boolean> {
  try {
    const response = await fetch(`${SERVICE_URL}/`)
    const type = response.headers.get('content-type') ?? ''
    return response.ok && type.includes('text/html') && (await response.text()).includes('id="root"')
  } catch {
    return false
  }
}

async function testFiles(requested: string[]): Promise<string[]> {
  if (requested.length > 0) return requested.map((file) => resolve(file))
  const folder = join(REPO_ROOT, 'e2e/tests')
  return (await readdir(folder))
    .filter((name) => name.endsWith('.test.ts'))
    .sort()
    .map((name) => join(folder, name))
}

async function runTests(files: string[], environment: Record<string, string>): Promise<number> {
  const child = spawn(
    process.execPath,
    ['--import', join(REPO_ROOT, 'e2e/loader/register.mjs'), '--test', '--test-concurrency=1', '--test-reporter=spec', ...files],
    { cwd: REPO_ROOT, env: { ...process.env, ...environment }, stdio: 'inherit' },
  )
  const timer = setTimeout(() => {
    console.error(`e2e: the tests did not finish within ${RUN_TIMEOUT_MS / 60_000} minutes; stopping them`)
    child.kill('SIGTERM')
  }, RUN_TIMEOUT_MS)
  const [code, signal] = (await once(child, 'exit')) as [number | null, NodeJS.Signals | null]
  clearTimeout(timer)
  return code ?? (signal ? 1 : 0)
}

async function main(): Promise<number> {
  // DOMIVEL_E2E_DIST: a page built elsewhere, always served statically (never browser mode).
  const chosenDist = process.env.DOMIVEL_E2E_DIST
  const dist = chosenDist ? resolve(chosenDist) : join(REPO_ROOT, 'ui/dist')
  if (!existsSync(join(dist, 'index.html'))) {
    throw new Error('ui/dist/index.html is missing: build the page first (npm run build)')
  }
  const binary = resolve(REPO_ROOT, process.env.DOMIVEL_DATASERVICE_BIN ?? 'build/dataservice/domivel-dataservice')
  const resultsDir = join(REPO_ROOT, 'test-results')
  await mkdir(resultsDir, { recursive: true })
  const dataDir = await mkdtemp(join(tmpdir(), 'domivel-e2e-'))
  const serviceLog = join(dataDir, 'dataservice.log')

  let service: RunningService | undefined
  let site: StaticSite | undefined
  const stopAll = async () => {
    await site?.close()
    await service?.stop()
  }
  const onSignal = (signal: NodeJS.Signals) => {
    void stopAll().finally(() => process.exit(signal === 'SIGINT' ? 130 : 143))
  }
  process.once('SIGINT', onSignal)
  process.once('SIGTERM', onSignal)

  let status = 1
  try {
    const anonKey = pagePublicKey()
    const serviceRoleKey = randomBytes(32).toString('hex')
    service = await startDataService({
      binary,
      dataDir,
      anonKey,
      serviceRoleKey,
      jwtSecret: randomBytes(32).toString('hex'),
      logFile: serviceLog,
    })

    const browserMode = !chosenDist && (await serviceServesPage())
    if (!browserMode) site = await serveStaticSite(dist)
    const settings: RunSettings = {
      baseUrl: browserMode ? SERVICE_URL : site!.url,
      browserMode,
      anonKey,
      serviceRoleKey,
      dataDir,
      resultsDir,
      keepScreens: process.env.DOMIVEL_E2E_SCREENS === '1',
    }
    console.log(
      `e2e: data service on ${SERVICE_URL}, page ${browserMode ? 'served by the service (browser mode)' : `served from ${dist} at ${settings.baseUrl}`}`,
    )
    status = await runTests(await testFiles(process.argv.slice(2)), settingsToEnvironment(settings))
  } finally {
    await stopAll()
    if (status !== 0 && existsSync(serviceLog)) {
      await copyFile(serviceLog, join(resultsDir, 'dataservice.log')).catch(() => undefined)
    }
    await rm(dataDir, { recursive: true, force: true })
  }
  return status
}

main().then(
  (status) => process.exit(status),
  (error: unknown) => {
    console.error(`e2e: ${error instanceof Error ? error.message : String(error)}`)
    process.exit(1)
  },
)
