export { amountValue, formatFcfa, formatMoney } from './money'
export type { StoredAmount } from './money'
export { formatStoredDate } from './storedDate'
