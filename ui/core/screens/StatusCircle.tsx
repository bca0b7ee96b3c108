import { CircleAlert, CircleCheck } from 'lucide-react'
import { cn } from '../lib/cn'

/** The round mark above a success or failure message. */
export function StatusCircle({ kind }: { kind: 'success' | 'failure' }) {
  const Icon = kind === 'success' ? CircleCheck : CircleAlert
  return (
    <div
      className={cn(
        'mx-auto mb-4 flex size-16 items-center justify-center rounded-full',
        kind === 'success' ? 'bg-green-100 text-green-600' : 'bg-red-100 text-red-600',
      )}
    >
      <Icon className="size-9" aria-hidden="true" />
    </div>
  )
}
