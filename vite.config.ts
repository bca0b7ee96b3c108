import { readdirSync, readFileSync } from 'node:fs'
import { join, relative, resolve } from 'node:path'
import { brotliCompressSync, constants } from 'node:zlib'
import { defineConfig, type Plugin } from 'vite'
import tailwindcss from '@tailwindcss/vite'
import { preactRuntime } from './ui-runtime.config.ts'

// The desktop program embeds the output compressed with Brotli at quality 11, and that total is
// what the size budget counts, so the build prints it.
function brotliTotalReport(): Plugin {
  let outDir = ''
  return {
    name: 'domivel-brotli-total',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir)
    },
    closeBundle() {
      const files = readdirSync(outDir, { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile())
      let total = 0
      for (const file of files) {
        const bytes = readFileSync(join(file.parentPath, file.name))
        total += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length
      }
      console.log(`Brotli (quality 11) total of ${relative(process.cwd(), outDir)}: ${total} bytes in ${files.length} files`)
    },
  }
}

// The page is embedded in the desktop program as a fixed set of files, so the build must
// produce one script, one style sheet and the public files — nothing else.
export default defineConfig({
  root: 'ui',
  base: './',
  plugins: [tailwindcss(), brotliTotalReport()],
  ...preactRuntime,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1' },
})
