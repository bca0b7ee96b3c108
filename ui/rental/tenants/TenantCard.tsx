import { CreditCard, Edit, Eye, Mail, MapPin, Phone, Users } from 'lucide-react'
import { Button, Card, CardContent } from '../../core/components'
import { formatMoney } from '../../core/format'
import { cn } from '../../core/lib/cn'
import { staggeredEntrance } from '../../core/page'
import type { Tenant } from '../shared'

interface TenantCardProps {
  tenant: Tenant
  /** Position in the visible list, for the staggered entrance. */
  index: number
  onView: () => void
  onEdit: () => void
}

export function TenantCard({ tenant, index, onView, onEdit }: TenantCardProps) {
  const motion = staggeredEntrance(index)
  return (
    <Card className={cn('card-hover', motion.className)} style={motion.style} data-testid="tenant-card">
      <CardContent className="flex gap-4 pt-6">
        <div className="flex size-16 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-blue-100 to-purple-100">
          <Users className="size-8 text-blue-600" aria-hidden="true" />
        </div>
        <div className="grid min-w-0 flex-1 gap-2">
          <h3 className="text-xl font-semibold break-words">{tenant.name}</h3>
          <div className="grid gap-1 text-sm text-muted-foreground">
            {tenant.email && (
              <p className="flex items-center gap-2">
                <Mail className="size-4 shrink-0" aria-hidden="true" />
                <span className="break-all">{tenant.email}</span>
              </p>
            )}
            {tenant.phone && (
              <p className="flex items-center gap-2">
                <Phone className="size-4 shrink-0" aria-hidden="true" />
                {tenant.phone}
              </p>
            )}
            {tenant.properties && (
              <p className="flex items-center gap-2" data-testid="tenant-property">
                <MapPin className="size-4 shrink-0" aria-hidden="true" />
                <span className="break-words">{`${tenant.properties.name ?? ''} - ${tenant.unit ?? ''}`}</span>
              </p>
            )}
          </div>
          <p className="flex items-center gap-1 font-bold" data-testid="tenant-rent">
            <CreditCard className="size-4 shrink-0 text-green-600" aria-hidden="true" />
            {` Loyer: ${formatMoney(tenant.rent_amount)}`}
          </p>
          <div className="flex gap-2 pt-2">
            <Button variant="outline" size="sm" className="flex-1" onClick={onView}>
              <Eye aria-hidden="true" />
              Voir
            </Button>
            <Button variant="outline" size="sm" onClick={onEdit} aria-label="Modifier" title="Modifier">
              <Edit aria-hidden="true" />
            </Button>
          </div>
        </div>
      </CardContent>
    </Card>
  )
}
