// Test harness for the data service: starts the real program on a free port with a temporary
// data folder and known keys, and builds real supabase-js clients against it.
//
//   const service = await startService();            // options: { env, dataDir, keepData }
//   const { client, user, session } = await signedInClient(service);
//   const admin = serviceClient(service);
//   ...
//   await stopService(service);                       // SIGTERM, SIGKILL after a timeout
//
// The program is taken from DOMIVEL_DATASERVICE_BIN (default build/dataservice/domivel-dataservice).
import { spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createClient } from '@supabase/supabase-js';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export const binaryPath =
  process.env.DOMIVEL_DATASERVICE_BIN ?? join(repoRoot, 'build/dataservice/domivel-dataservice');

// Fixed test credentials (never used outside tests).
export const testKeys = Object.freeze({
  anonKey: 'test-anon-key-0123456789abcdefghijklmnopqrstuvwxyz',
  serviceRoleKey: 'test-service-role-key-0123456789abcdefghijklmnopqrstuvwxyz',
  jwtSecret: 'test-jwt-secret-0123456789abcdefghijklmnopqrstuvwxyz',
});

const readyPattern = /Domivel data service listening on (http:\/\/127\.0\.0\.1:(\d+))/;

/**
 * Starts a service. Resolves once its ready line is printed.
 * @param {{ env?: Record<string,string>, dataDir?: string, keepData?: boolean, port?: number,
 *           readyTimeoutMs?: number }} [options]
 *   env: extra environment (e.g. { DOMIVEL_EMAIL_CONFIRM: '1' }); dataDir: reuse a folder
 *   (e.g. after a restart); keepData: do not delete the folder on stop.
 * @returns {Promise<{ url: string, port: number, dataDir: string, anonKey: string,
 *   serviceRoleKey: string, jwtSecret: string, child: import('node:child_process').ChildProcess,
 *   output: () => string, keepData: boolean }>}
 */
export async function startService(options = {}) {
  const dataDir = options.dataDir ?? (await mkdtemp(join(tmpdir(), 'domivel-ds-test-')));
  const env = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: process.env.HOME ?? tmpdir(),
    DOMIVEL_DATA_DIR: dataDir,
    DOMIVEL_PORT: String(options.port ?? 0),
    DOMIVEL_ANON_KEY: testKeys.anonKey,
    DOMIVEL_SERVICE_ROLE_KEY: testKeys.serviceRoleKey,
    DOMIVEL_JWT_SECRET: testKeys.jwtSecret,
    // Sanitizer builds: report leaks of the service, never of the test.
    ...(process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS } : {}),
    ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
    ...options.env,
  };
  const child = spawn(binaryPath, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const ready = new Promise((resolveReady, rejectReady) => {
    const timer = setTimeout(
      () => rejectReady(new Error(`data service not ready after ${options.readyTimeoutMs ?? 15000} ms:\n${output}`)),
      options.readyTimeoutMs ?? 15000,
    );
    const onData = (chunk) => {
      output += chunk.toString();
      const match = output.match(readyPattern);
      if (match) {
        clearTimeout(timer);
        resolveReady({ url: match[1], port: Number(match[2]) });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => {
      output += chunk.toString();
    });
    child.once('error', (error) => {
      clearTimeout(timer);
      rejectReady(error);
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      rejectReady(new Error(`data service exited (${code ?? signal}) before it was ready:\n${output}`));
    });
  });
  let address;
  try {
    address = await ready;
  } catch (error) {
    child.kill('SIGKILL');
    if (!options.dataDir && !options.keepData) await rm(dataDir, { recursive: true, force: true });
    throw error;
  }
  return {
    ...address,
    dataDir,
    anonKey: env.DOMIVEL_ANON_KEY,
    serviceRoleKey: env.DOMIVEL_SERVICE_ROLE_KEY,
    jwtSecret: env.DOMIVEL_JWT_SECRET,
    child,
    output: () => output,
    keepData: Boolean(options.keepData || options.dataDir),
  };
}

/**
 * Stops the service: SIGTERM, then SIGKILL when it has not exited after `timeoutMs`.
 * Removes the temporary data folder unless it was given or kept.
 * @returns {Promise<{ code: number|null, signal: string|null }>}
 */
export async function stopService(service, { timeoutMs = 10000 } = {}) {
  const { child } = service;
  let result;
  if (child.exitCode !== null || child.signalCode !== null) {
    result = { code: child.exitCode, signal: child.signalCode };
  } else {
    const exited = new Promise((resolveExit) =>
      child.once('exit', (code, signal) => resolveExit({ code, signal })),
    );
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    result = await exited;
    clearTimeout(timer);
  }
  if (!service.keepData) await rm(service.dataDir, { recursive: true, force: true });
  return result;
}

/** Kills the service at once (kill -9), as a crash would. */
export async function killService(service) {
  const exited = new Promise((resolveExit) => service.child.once('exit', () => resolveExit()));
  service.child.kill('SIGKILL');
  await exited;
}

// Node 20 has WebSocket only behind --experimental-websocket; the realtime client needs a
// constructor at creation time but opens a socket only when a channel subscribes.
class WebSocketUnavailable {
  constructor() {
    throw new Error('WebSocket is not available: run Node.js 22+ or node --experimental-websocket');
  }
}

/** Client options shared by the harness's clients (sessions in memory, no background timers). */
export const clientOptions = Object.freeze({
  auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  realtime: { transport: globalThis.WebSocket ?? WebSocketUnavailable },
});

/** createClient with the harness's options merged under `options`. */
export function makeClient(service, key, options = {}) {
  return createClient(service.url, key, {
    ...options,
    auth: { ...clientOptions.auth, ...options.auth },
    realtime: { ...clientOptions.realtime, ...options.realtime },
  });
}

/** A client with the public key and nobody signed in. */
export function anonClient(service) {
  return makeClient(service, service.anonKey);
}

/** A client with the service_role key: bypasses the access rules (fixtures, checks). */
export function serviceClient(service) {
  return makeClient(service, service.serviceRoleKey);
}

/** A unique e-mail address for a fresh account. */
export function freshEmail(prefix = 'compte') {
  return `${prefix}-${randomUUID().slice(0, 8)}@example.fr`;
}

/**
 * Signs up a fresh account (e-mail confirmation must be off) and returns a client signed in as it.
 * @returns {Promise<{ client: import('@supabase/supabase-js').SupabaseClient, user: any,
 *   session: any, email: string, password: string }>}
 */
export async function signedInClient(service, { email = freshEmail(), password = 'motdepasse-1', fullName = 'Compte Test' } = {}) {
  const client = anonClient(service);
  const { data, error } = await client.auth.signUp({ email, password, options: { data: { full_name: fullName } } });
  if (error) throw new Error(`sign-up of ${email} failed: ${error.message}`);
  if (!data.session) throw new Error(`sign-up of ${email} returned no session`);
  return { client, user: data.user, session: data.session, email, password };
}

/**
 * The messages in the service's outbox, oldest first.
 * @returns {Promise<Array<{ file: string, to: string, subject: string, body: string, links: string[] }>>}
 */
export async function readOutbox(service) {
  const folder = join(service.dataDir, 'outbox');
  let names = [];
  try {
    names = (await readdir(folder)).filter((name) => name.endsWith('.eml')).sort();
  } catch (error) {
    if (error.code !== 'ENOENT') throw error;
  }
  const messages = [];
  for (const name of names) {
    const text = await readFile(join(folder, name), 'utf8');
    const split = text.indexOf('\r\n\r\n');
    const head = text.slice(0, split);
    const body = text.slice(split + 4);
    const header = (field) => head.match(new RegExp(`^${field}: (.*)$`, 'mi'))?.[1] ?? '';
    messages.push({
      file: join(folder, name),
      to: header('To'),
      subject: decodeSubject(header('Subject')),
      headers: head,
      body,
      links: body.split('\r\n').filter((line) => /^https?:\/\/\S+$/.test(line)),
    });
  }
  return messages;
}

function decodeSubject(value) {
  const encoded = value.match(/^=\?UTF-8\?B\?(.*)\?=$/i);
  return encoded ? Buffer.from(encoded[1], 'base64').toString('utf8') : value;
}

/** Raw fetch against the service with the public key, for what the client cannot send. */
export function rawFetch(service, path, init = {}) {
  return fetch(`${service.url}${path}`, init);
}
