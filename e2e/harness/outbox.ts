// The e-mails the service wrote to its outbox folder.
import { readdir, readFile } from 'node:fs/promises'
import { join } from 'node:path'
import { runSettings } from './settings'

export interface OutboxMail {
  file: string
  to: string
  subject: string
  body: string
  links: string[]
}

/** Decodes RFC 2047 words such as =?UTF-8?B?…?= and =?UTF-8?Q?…?=. */
function decodeHeader(value: string): string {
  return value.replace(/=\?utf-8\?([bq])\?([^?]*)\?=/gi, (_word, encoding: string, text: string) => {
    if (encoding.toLowerCase() === 'b') return Buffer.from(text, 'base64').toString('utf8')
    const bytes = text.replace(/_/g, ' ').replace(/=([0-9a-f]{2})/gi, (_m, hex: string) => String.fromCharCode(parseInt(hex, 16)))
    return Buffer.from(bytes, 'latin1').toString('utf8')
  })
}

export function parseMail(file: string, raw: string): OutboxMail {
  const text = raw.replace(/\r\n/g, '\n')
  const split = text.indexOf('\n\n')
  const head = split === -1 ? text : text.slice(0, split)
  const body = split === -1 ? '' : text.slice(split + 2)
  const headers = new Map<string, string>()
  for (const line of head.replace(/\n[ \t]+/g, ' ').split('\n')) {
    const colon = line.indexOf(':')
    if (colon > 0) headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim())
  }
  return {
    file,
    to: decodeHeader(headers.get('to') ?? ''),
    subject: decodeHeader(headers.get('subject') ?? ''),
    body,
    links: body.match(/https?:\/\/[^\s<>"]+/g) ?? [],
  }
}

async function mailsTo(address: string): Promise<OutboxMail[]> {
  const folder = join(runSettings().dataDir, 'outbox')
  const files = (await readdir(folder).catch(() => [] as string[])).filter((name) => name.endsWith('.eml')).sort()
  const mails = await Promise.all(files.map(async (name) => parseMail(name, await readFile(join(folder, name), 'utf8'))))
  return mails.filter((mail) => mail.to.toLowerCase().includes(address.toLowerCase()))
}

/** Waits for the newest e-mail to `address` that passes `accept`. */
export async function waitForMail(
  address: string,
  accept: (mail: OutboxMail) => boolean = () => true,
  timeoutMs = 15_000,
): Promise<OutboxMail> {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const found = (await mailsTo(address)).filter(accept).at(-1)
    if (found) return found
    if (Date.now() > deadline) throw new Error(`no e-mail to ${address} in the outbox after ${timeoutMs} ms`)
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 200))
  }
}
