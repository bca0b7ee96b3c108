import { Button } from '../components/button/Button'
import { useDialogContext } from '../components/dialog/dialogContext'
import { GradientButton } from './GradientButton'

/**
 * "Annuler" (closes the surrounding dialog, writing nothing) and the submit button
 * "Sauvegarder", which is held while a save is under way so one click saves once.
 */
export function FormActions({ saving = false }: { saving?: boolean }) {
  const { setOpen } = useDialogContext('FormActions')
  return (
    <div className="flex flex-col-reverse gap-2 pt-4 sm:flex-row sm:justify-end">
      <Button type="button" variant="outline" onClick={() => setOpen(false)}>
        Annuler
      </Button>
      <GradientButton type="submit" disabled={saving}>
        Sauvegarder
      </GradientButton>
    </div>
  )
}
