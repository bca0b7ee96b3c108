import { SelectInput } from './SelectInput'

export interface ChoiceOption {
  value: string
  label: string
}

interface FilterSelectProps {
  value: string
  onChange: (value: string) => void
  options: readonly ChoiceOption[]
  /** Name for assistive technology; the drop-down has no visible label. */
  label: string
}

/** A filter drop-down of the search row. */
export function FilterSelect({ value, onChange, options, label }: FilterSelectProps) {
  return (
    <SelectInput value={value} onChange={(event) => onChange(event.target.value)} aria-label={label} className="bg-white sm:w-48">
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </SelectInput>
  )
}
