import { defineConfig } from 'vitest/config'
import react from '@vitejs/plugin-react'

export default defineConfig({
  plugins: [react()],
  test: {
    include: ['ui/**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**', 'ui/dist/**'],
    environment: 'node',
    restoreMocks: true,
  },
})
