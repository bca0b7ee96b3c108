import { Building2, Edit, Eye, MapPin, Trash2, Users } from 'lucide-react'
import { Button, Card, CardContent, CardHeader, CardTitle } from '../../core/components'
import { cn } from '../../core/lib/cn'
import { staggeredEntrance } from '../../core/page'
import type { Property } from '../shared'
import { propertyTypeLabel } from './propertyTypes'

interface PropertyCardProps {
  property: Property
  /** Position in the visible list, for the staggered entrance. */
  index: number
  onView: () => void
  onEdit: () => void
  onDelete: () => void
}

export function PropertyCard({ property, index, onView, onEdit, onDelete }: PropertyCardProps) {
  const motion = staggeredEntrance(index)
  return (
    <Card className={cn('card-hover overflow-hidden', motion.className)} style={motion.style} data-testid="property-card">
      <div className="flex h-48 items-center justify-center bg-gradient-to-br from-blue-100 to-purple-100">
        <Building2 className="size-20 text-blue-500" aria-hidden="true" />
      </div>
      <CardHeader>
        <CardTitle className="text-xl break-words">{property.name}</CardTitle>
        <p className="flex items-start gap-2 text-sm text-muted-foreground">
          <MapPin className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
          <span className="break-words">{property.address}</span>
        </p>
      </CardHeader>
      <CardContent className="grid gap-4">
        <div className="flex items-center justify-between gap-2 text-sm">
          <span className="rounded-full bg-blue-100 px-3 py-1 text-xs font-medium text-blue-700">{propertyTypeLabel(property.type)}</span>
          <span className="flex items-center gap-1 text-muted-foreground">
            <Users className="size-4" aria-hidden="true" />
            {`${property.units ?? ''} unité(s)`}
          </span>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" className="flex-1" onClick={onView}>
            <Eye aria-hidden="true" />
            Voir
          </Button>
          <Button variant="outline" size="sm" onClick={onEdit} aria-label="Modifier" title="Modifier">
            <Edit aria-hidden="true" />
          </Button>
          <Button variant="outline" size="sm" className="text-red-600 hover:text-red-700" onClick={onDelete} aria-label="Supprimer" title="Supprimer">
            <Trash2 aria-hidden="true" />
          </Button>
        </div>
      </CardContent>
    </Card>
  )
}
