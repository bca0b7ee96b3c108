import { defineConfig } from 'vitest/config'
import { preactRuntime } from './ui-runtime.config.ts'

export default defineConfig({
  ...preactRuntime,
  test: {
    include: ['ui/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'ui/dist/**'],
    environment: 'node',
    restoreMocks: true,
  },
})
