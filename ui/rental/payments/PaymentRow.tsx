import { Button } from '../../core/components'
import { formatMoney, formatStoredDate } from '../../core/format'
import { cn } from '../../core/lib/cn'
import type { EntranceProps } from '../../core/page'
import { StatusTile, type Payment } from '../shared'
import { paymentStatusBadge } from './payment'

interface PaymentRowProps {
  payment: Payment
  entrance: EntranceProps
  onEdit: () => void
}

/** One instalment: status, tenant and property, amount and due date, and its edit button. */
export function PaymentRow({ payment, entrance, onEdit }: PaymentRowProps) {
  return (
    <div
      className={cn('flex items-center gap-4 rounded-lg border p-4 transition-colors hover:bg-gray-50', entrance.className)}
      style={entrance.style}
      data-testid="payment-row"
    >
      <StatusTile look={paymentStatusBadge(payment.status)} size="small" />
      <div className="min-w-0 flex-1">
        <p className="truncate font-semibold">{payment.tenants?.name || 'Locataire inconnu'}</p>
        <p className="truncate text-sm text-muted-foreground">{payment.properties?.name || 'Propriété inconnue'}</p>
      </div>
      <div className="shrink-0 text-right">
        <p className="font-bold">{formatMoney(payment.amount)}</p>
        <p className="text-sm text-muted-foreground">Échéance: {formatStoredDate(payment.due_date)}</p>
      </div>
      <Button variant="outline" size="sm" onClick={onEdit}>
        Modifier
      </Button>
    </div>
  )
}
