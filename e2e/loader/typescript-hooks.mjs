// Module hooks for the repository's own TypeScript files: imports written without an extension
// (as the type checker's "bundler" resolution allows) find their .ts file, and .ts sources are
// stripped of their types with Vite's transformer. Packages in node_modules load as usual.
import { existsSync, statSync } from 'node:fs'
import { readFile } from 'node:fs/promises'
import { fileURLToPath, pathToFileURL } from 'node:url'

let transformer

function isOwnTypeScript(url) {
  return url.startsWith('file://') && url.endsWith('.ts') && !url.includes('/node_modules/')
}

function isFile(path) {
  return existsSync(path) && statSync(path).isFile()
}

export async function resolve(specifier, context, nextResolve) {
  const parent = context.parentURL
  if (parent && isOwnTypeScript(parent) && (specifier.startsWith('./') || specifier.startsWith('../'))) {
    const base = fileURLToPath(new URL(specifier, parent))
    for (const candidate of [base, `${base}.ts`, `${base}/index.ts`]) {
      if (candidate.endsWith('.ts') && isFile(candidate)) {
        return { url: pathToFileURL(candidate).href, shortCircuit: true }
      }
    }
  }
  return nextResolve(specifier, context)
}

export async function load(url, context, nextLoad) {
  if (!isOwnTypeScript(url)) return nextLoad(url, context)
  transformer ??= import('vite').then((vite) => vite.transformWithOxc)
  const transform = await transformer
  const filename = fileURLToPath(url)
  const result = await transform(await readFile(filename, 'utf8'), filename, { lang: 'ts', sourcemap: false })
  return { format: 'module', source: result.code, shortCircuit: true }
}
