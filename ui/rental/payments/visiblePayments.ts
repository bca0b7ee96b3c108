import { matchesSearch } from '../../core/search'
import type { Payment } from '../shared'

/**
 * Payments whose tenant or property name holds the search text, in any case, and whose status is
 * the filter's exactly ("all" lets every status through); in list order.
 */
export function visiblePayments(payments: readonly Payment[], search: string, statusFilter: string): Payment[] {
  return payments.filter(
    (payment) =>
      (statusFilter === 'all' || payment.status === statusFilter) &&
      matchesSearch(search, [payment.tenants?.name, payment.properties?.name]),
  )
}
