import { Search } from 'lucide-react'
import { Input } from '../components/input/Input'

interface SearchFieldProps {
  value: string
  onChange: (text: string) => void
  placeholder: string
}

/** The search text field with its magnifier; it takes the width the row leaves free. */
export function SearchField({ value, onChange, placeholder }: SearchFieldProps) {
  return (
    <div className="relative min-w-0 flex-1">
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" aria-hidden="true" />
      <Input
        value={value}
        onChange={(event) => onChange(event.target.value)}
        placeholder={placeholder}
        aria-label={placeholder}
        className="bg-white pl-10"
      />
    </div>
  )
}
