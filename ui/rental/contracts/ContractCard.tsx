import { Pencil } from 'lucide-react'
import { Button, Card, CardContent } from '../../core/components'
import { formatMoney, formatStoredDate } from '../../core/format'
import { cn } from '../../core/lib/cn'
import type { EntranceProps } from '../../core/page'
import { StatusTile, type Contract } from '../shared'
import { contractStatusTile } from './contract'

interface ContractCardProps {
  contract: Contract
  entrance: EntranceProps
  onEdit: () => void
}

/** One lease: status tile, tenant, property, period and monthly rent, with its edit button. */
export function ContractCard({ contract, entrance, onEdit }: ContractCardProps) {
  return (
    <Card className={cn('card-hover', entrance.className)} style={entrance.style} data-testid="contract-card">
      <CardContent className="flex items-center gap-4 pt-6">
        <StatusTile look={contractStatusTile(contract.status)} size="large" />
        <div className="min-w-0 flex-1">
          <h3 className="truncate text-lg font-semibold">{contract.tenants?.name || 'Locataire inconnu'}</h3>
          <p className="truncate text-sm text-muted-foreground">{contract.properties?.name || 'Propriété inconnue'}</p>
          <p className="text-sm text-muted-foreground">
            {formatStoredDate(contract.start_date)} - {formatStoredDate(contract.end_date)}
          </p>
          <p className="font-bold">{formatMoney(contract.rent_amount)} / mois</p>
        </div>
        <Button variant="outline" size="sm" onClick={onEdit} aria-label="Modifier" title="Modifier">
          <Pencil aria-hidden="true" />
        </Button>
      </CardContent>
    </Card>
  )
}
