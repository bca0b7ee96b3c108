import type { SidebarEntryInfo } from './pages'
import { cn } from '../lib/cn'

interface SidebarEntryProps {
  entry: SidebarEntryInfo
  current: boolean
  onSelect: () => void
}

export function SidebarEntry({ entry, current, onSelect }: SidebarEntryProps) {
  const Icon = entry.icon
  return (
    <li>
      <button
        type="button"
        onClick={onSelect}
        aria-current={current ? 'page' : undefined}
        className={cn(
          'frame-sidebar-entry flex w-full cursor-pointer items-center gap-3 rounded-lg px-4 py-3 text-left text-sm font-medium',
          'focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none',
          current
            ? 'bg-gradient-to-r from-blue-600 to-purple-600 text-white shadow-md'
            : 'text-gray-600 hover:bg-gray-100 hover:text-gray-900',
        )}
      >
        <Icon className="size-5 shrink-0" aria-hidden="true" />
        <span>{entry.label}</span>
      </button>
    </li>
  )
}
