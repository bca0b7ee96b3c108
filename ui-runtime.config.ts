// The page is written against React's API but ships Preact's compatibility layer, which is about
// 50 KB (Brotli) lighter: the embedded files have a size budget. The build and the unit tests
// both resolve React through this one table, so tests exercise what ships.
import type { UserConfig } from 'vite'

export const preactRuntime = {
  resolve: {
    alias: [
      { find: /^react-dom\/client$/, replacement: 'preact/compat/client' },
      { find: /^react-dom$/, replacement: 'preact/compat' },
      { find: /^react$/, replacement: 'preact/compat' },
    ],
  },
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
} satisfies UserConfig
