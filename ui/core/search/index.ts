export { matchesSearch, searchItems } from './textSearch'
export type { SearchableText } from './textSearch'
