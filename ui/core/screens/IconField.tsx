import type { ComponentProps } from 'react'
import type { LucideIcon } from 'lucide-react'
import { Input } from '../components/input/Input'

interface IconFieldProps extends Omit<ComponentProps<'input'>, 'id' | 'placeholder'> {
  id: string
  /** Shown as the placeholder and read out as the field's label. */
  label: string
  icon: LucideIcon
}

/** A one-line field with an icon at its left. */
export function IconField({ id, label, icon: Icon, ...inputProps }: IconFieldProps) {
  return (
    <div className="relative">
      <label htmlFor={id} className="sr-only">
        {label}
      </label>
      <Icon
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 size-5 -translate-y-1/2 text-gray-400"
      />
      <Input id={id} placeholder={label} className="h-12 pl-11" {...inputProps} />
    </div>
  )
}
