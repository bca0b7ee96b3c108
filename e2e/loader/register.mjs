// Lets Node run the end-to-end tests' TypeScript: `node --import ./e2e/loader/register.mjs file.ts`.
import { register } from 'node:module'

register('./typescript-hooks.mjs', import.meta.url)
