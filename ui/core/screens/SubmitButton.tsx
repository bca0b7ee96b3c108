import { Loader2 } from 'lucide-react'
import { Button } from '../components/button/Button'

interface SubmitButtonProps {
  busy: boolean
  busyLabel: string
  label: string
}

/** The full-width gradient submit button of the sign-in and password screens. */
export function SubmitButton({ busy, busyLabel, label }: SubmitButtonProps) {
  return (
    <Button
      type="submit"
      size="lg"
      disabled={busy}
      className="h-12 w-full bg-gradient-to-r from-blue-600 to-purple-600 text-base text-white hover:from-blue-700 hover:to-purple-700"
    >
      {busy ? (
        <>
          <Loader2 className="animate-spin" aria-hidden="true" />
          {busyLabel}
        </>
      ) : (
        label
      )}
    </Button>
  )
}
